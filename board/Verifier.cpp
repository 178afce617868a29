/*
 * Plays posted replays in child processes, so a run that hangs or crashes costs a worker and not
 * the server. start fills the pool with workers made by spawn; verify borrows one, sends it a
 * length and the replay's bytes, and waits for one line of JSON. runVerifyWorker is the other end
 * of those pipes: it first reports its data's hash, then answers replays one by one until its
 * input closes. The idle list and the counts of live workers and waiting callers are shared under
 * the mutex, which is not held while a run plays.
 */
#include "board/Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/headless.h"
#include "platform/replay.h"
#include "scene/headless/HeadlessSession.h"
#include "scene/headless/ReplayCli.h"

extern char** environ;

namespace board {

namespace {

// A pipe may take only part of the data at a time, so this goes on from where the last write
// stopped. A signal's interruption is retried; any other failure gives false.
bool writeAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// False also when the input ends before n bytes have come, so a caller cannot tell a clean end
// from a cut one by this alone.
bool readAll(int fd, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        ssize_t k = ::read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// One line from `fd` by `deadline`; false on its end, an error or the deadline.
bool readLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
    line.clear();
    char c;
    for (;;) {
        // Rounding up matters: with 0.3 ms left, rounding down would give 0 and fail before the
        // deadline, and verify would then report a failed run instead of one that took too long.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        // One byte at a time, so nothing after the newline is taken from the pipe and no buffer
        // has to be kept between calls.
        ssize_t k = ::read(fd, &c, 1);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        if (c == '\n') return true;
        line += c;
        // Bounds the memory a worker can use up by never sending a newline.
        if (line.size() > 65536) return false;
    }
}

}  // namespace

VerifyPool::~VerifyPool() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Worker& w : idle_) stop(w);
}

bool VerifyPool::spawn(Worker& w, uint64_t& dataHash, std::string& error) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps these ends out of workers started later. A copy of the write end held by
    // another worker would keep this one from seeing its input close. The dup2 actions below give
    // the child its two ends as 0 and 1, without the flag.
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    std::vector<std::string> args = {o_.program, "--verify-worker"};
    if (!o_.dataFile.empty()) args.insert(args.end(), {"--data", o_.dataFile});
    // argv points into the strings of args, so args must not change or go away before posix_spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, o_.program.c_str(), &fa, nullptr, argv.data(), environ);
    // The child's ends are closed here too: while the server held the write end of the answers, a
    // dead worker would look like a silent one until the deadline.
    posix_spawn_file_actions_destroy(&fa);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
        error = o_.program + ": " + std::strerror(rc);
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    // From here w owns the process and both descriptors, so the failures below clean up with stop
    // alone.
    w = {pid, toChild[1], fromChild[0]};
    // Its first line: the hash of the data it plays (loading the data takes a moment).
    std::string line;
    if (!readLine(w.out, line, std::chrono::steady_clock::now() + std::chrono::seconds(60))) {
        error = "a verifying worker did not start";
        stop(w);
        return false;
    }
    // With exceptions off, text that is not JSON gives a value that is not an object, and the next
    // check catches it.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("dataHash") || !j["dataHash"].is_string()) {
        error =
            "a verifying worker: " + (j.is_object() && j.contains("error") && j["error"].is_string()
                                          ? j["error"].get<std::string>()
                                          : line);
        stop(w);
        return false;
    }
    dataHash = std::strtoull(j["dataHash"].get<std::string>().c_str(), nullptr, 16);
    return true;
}

// Killing comes before waiting, so a worker stuck in a run cannot hold up the server, and the wait
// leaves no zombie. Clearing w keeps its old numbers from being closed or killed twice.
void VerifyPool::stop(Worker& w) {
    if (w.in >= 0) ::close(w.in);
    if (w.out >= 0) ::close(w.out);
    if (w.pid > 0) {
        ::kill(w.pid, SIGKILL);
        ::waitpid(w.pid, nullptr, 0);
    }
    w = {};
}

// SIGPIPE is ignored so that writing to a dead worker fails in writeAll instead of ending the
// server. The first worker's hash is the one the others must match. On failure, the workers
// already started stay in idle_ for the destructor to stop.
bool VerifyPool::start(uint64_t& dataHash, std::string& error) {
    ::signal(SIGPIPE, SIG_IGN);
    for (int i = 0; i < o_.workers; ++i) {
        Worker w;
        uint64_t h = 0;
        if (!spawn(w, h, error)) return false;
        if (i > 0 && h != dataHash_) {
            error = "the verifying workers play different data";
            stop(w);
            return false;
        }
        dataHash_ = h;
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(w);
        ++live_;
    }
    dataHash = dataHash_;
    return true;
}

Verdict VerifyPool::verify(const std::vector<uint8_t>& replay) {
    Verdict v;
    Worker w;
    const auto asked = std::chrono::steady_clock::now();
    auto msSince = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
            .count();
    };
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // With a queue of 2 and no idle worker, two callers wait and a third is told Busy at once.
        if (idle_.empty() && waiting_ >= o_.queue) {
            v.kind = Verdict::Kind::Busy;
            return v;
        }
        ++waiting_;
        // Waiting also ends when no worker is left alive, since none would ever be handed back.
        freed_.wait(lock, [&] { return !idle_.empty() || live_ == 0; });
        --waiting_;
        if (idle_.empty()) {
            v.kind = Verdict::Kind::Busy;  // no worker could be started again
            return v;
        }
        w = idle_.back();
        idle_.pop_back();
    }
    v.waitMs = msSince(asked);
    // The limit counts from here, so time spent in the queue is not taken from the run's.
    const auto began = std::chrono::steady_clock::now();
    const auto deadline = began + o_.limit;
    const uint32_t n = uint32_t(replay.size());
    // Lowest byte first, as the worker puts it together: 300 bytes go out as 44, 1, 0, 0, and 44 +
    // 1 * 256 is 300 again.
    const uint8_t len[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    std::string line;
    bool answered = writeAll(w.in, len, 4) && writeAll(w.in, replay.data(), replay.size()) &&
                    readLine(w.out, line, deadline);
    v.playMs = msSince(began);
    if (!answered) {
        // Past its limit (or gone): a new worker takes its place.
        const bool late = std::chrono::steady_clock::now() >= deadline;
        // This worker cannot be used again even if it is only slow: its late answer would be read
        // as the next run's.
        stop(w);
        uint64_t h = 0;
        std::string why;
        if (!spawn(w, h, why)) {
            std::cerr << "ringshot-board: " << why << "\n";
            w = {};
        }
        v.kind = late ? Verdict::Kind::TooLong : Verdict::Kind::Failed;
        v.error =
            late ? "the run took longer to play than a run may" : "the run could not be played";
    } else {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("error") && j["error"].is_string()) {
            v.kind = Verdict::Kind::Failed;
            v.error = j["error"];
        } else if (j.is_object() && j.contains("score") && j["score"].is_number_integer()) {
            v.kind = Verdict::Kind::Played;
            v.score = j["score"];
            v.asRecorded = j.value("asRecorded", false);
            v.day = j.value("day", -1);
        } else {
            v.kind = Verdict::Kind::Failed;
            v.error = "the run could not be played";
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (w.pid > 0)
            idle_.push_back(w);
        else
            --live_;  // not replaced: a later run that finds none left is told so
    }
    // All are woken, not one: when the last worker is lost, every waiting caller has to see it and
    // give up.
    freed_.notify_all();
    return v;
}

int runVerifyWorker(const std::string& dataFile) {
    // Ends with the server that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    // The answers go out on the first standard output; anything the game prints goes to the
    // standard error, so it cannot break a line of them.
    const int answers = ::dup(1);
    ::dup2(2, 1);
    // dump puts the object on one line and escapes newlines inside its strings, so each answer is
    // exactly the one line readLine expects.
    auto say = [answers](const nlohmann::json& j) {
        const std::string line = j.dump() + "\n";
        return writeAll(answers, line.data(), line.size());
    };
    ringshot::HeadlessOptions base;
    base.dataFile = dataFile;
    {
        // This session only checks that the data loads and gets its hash; it is gone before the
        // first replay is read.
        ringshot::HeadlessSession s(base);
        s.runtime().onLog([](platform::LogLevel, std::string_view) {});
        platform::DataIssues issues;
        if (!s.buildScene(issues)) {
            nlohmann::json j = {
                {"error",
                 "the data cannot be loaded" +
                     (issues.errors.empty() ? std::string() : ": " + issues.errors.front())}};
            say(j);
            return 2;
        }
        char hex[24];
        std::snprintf(hex, sizeof hex, "%016" PRIx64, s.dataHash());
        if (!say(nlohmann::json{{"dataHash", hex}})) return 1;
    }
    for (;;) {
        uint8_t len[4];
        // The input closing between two replays is the normal end; closing inside one, below, is
        // an error.
        if (!readAll(0, len, 4)) return 0;
        const uint32_t n = uint32_t(len[0]) | uint32_t(len[1]) << 8 | uint32_t(len[2]) << 16 |
                           uint32_t(len[3]) << 24;
        // Checked before the buffer is made, so a wrong length cannot ask for up to 4 GB. The
        // process ends because it could not find where the next replay starts.
        if (n > platform::Replay::kMaxBytes) return 1;
        std::vector<uint8_t> bytes(n);
        if (!readAll(0, bytes.data(), n)) return 1;
        nlohmann::json answer;
        platform::Replay r;
        std::string why;
        ringshot::ReplayResult result;
        // A replay that cannot be read or played is still answered, so the worker stays in step
        // and goes on to the next.
        if (!platform::decodeReplay(bytes, r, why)) {
            answer = {{"error", "the replay cannot be read: " + why}};
        } else if (!ringshot::playReplay(r, base, result, why)) {
            answer = {{"error", why}};
        } else {
            answer = {{"score", result.replayed.score},
                      {"asRecorded", result.asRecorded},
                      {"day", result.endDay}};
        }
        if (!say(answer)) return 1;
    }
}

}  // namespace board
