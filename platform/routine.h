#pragma once
// Timed routines as C++20 coroutines.
//
//   Routine fade() { for (;;) { step(); co_await WaitSeconds{0.05f}; } }
//   handle = startRoutine(fade());   // the first step runs inside this call
//
// WaitSeconds counts game time (it stands still while the time scale is 0); NextFrame resumes on
// the next frame whatever the time scale.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace platform {

class Component;

class Routine {
  public:
    enum class Wait : uint8_t { None, Seconds, Frame };
    struct promise_type {
        Wait wait = Wait::None;
        float seconds = 0;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::Wait::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::Wait::Frame;
    }
    void await_resume() const noexcept {}
};

// Identifies a started routine; empty when none. Stopping an ended routine is harmless.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    explicit operator bool() const { return id_ != 0; }
    uint64_t id() const { return id_; }
    bool operator==(const RoutineHandle&) const = default;

  private:
    friend class RoutineScheduler;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

class RoutineScheduler {
  public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine's first step now; keeps it if it waits.
    RoutineHandle start(Routine routine, Component* owner);
    void stop(RoutineHandle handle);
    void stopAllOf(const Component* owner);
    bool running(RoutineHandle handle) const;
    // Resumes routines whose wait is over. gameTime is the scaled clock; frame the frame index.
    void tick(double gameTime, uint64_t frame);
    size_t count() const { return entries_.size(); }

    // Clock the scheduler was last told about (start uses it to time new waits).
    void setClock(double gameTime, uint64_t frame) {
        now_ = gameTime;
        frame_ = frame;
    }

  private:
    struct Entry {
        uint64_t id;
        Routine::Handle handle;
        const Component* owner;
        double resumeAt;
        uint64_t resumeFrame;
        bool stopRequested;
    };
    void resume(size_t index);
    void arm(Entry& e);
    std::vector<Entry> entries_;
    std::vector<uint64_t> due_;
    uint64_t nextId_ = 1;
    uint64_t running_ = 0;  // id of the routine being resumed, 0 when none
    double now_ = 0;
    uint64_t frame_ = 0;
};

}  // namespace platform
