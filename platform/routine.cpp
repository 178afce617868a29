/*
 * Runs coroutines that pause themselves for a stretch of game time or until a later frame. start()
 * runs a routine to its first pause, and tick() resumes those whose wait is over; both go through
 * resume(), which then either destroys the coroutine or has arm() turn its wait into a due time
 * and frame. Entries are found again by id after a resume, because the routine may have changed
 * the list meanwhile. The clock must be current before start(), since new waits are measured from
 * it.
 */
#include "platform/routine.h"

#include <algorithm>

namespace platform {

RoutineScheduler::RoutineScheduler() {
    entries_.reserve(64);
    due_.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

void RoutineScheduler::arm(Entry& e) {
    auto& p = e.handle.promise();
    e.resumeAt = p.wait == Routine::Wait::Seconds ? now_ + p.seconds : now_;
    e.resumeFrame = frame_ + 1;
}

RoutineHandle RoutineScheduler::start(Routine routine, Component* owner) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    uint64_t id = nextId_++;
    entries_.push_back({id, h, owner, 0, 0, false});
    resume(entries_.size() - 1);
    // A routine that ended in its first step is already gone, so the caller gets an empty handle.
    return running(RoutineHandle(id)) ? RoutineHandle(id) : RoutineHandle();
}

void RoutineScheduler::resume(size_t index) {
    // Copied out first, because a nested start() can move the entries.
    uint64_t id = entries_[index].id;
    Routine::Handle h = entries_[index].handle;
    uint64_t outer = running_;
    running_ = id;
    // Cleared so that None after the resume means the routine paused without asking for a wait,
    // which ends it.
    h.promise().wait = Routine::Wait::None;
    h.resume();
    running_ = outer;
    // The routine may have started others (entries_ may have grown): find it again.
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return;
    if (h.done() || it->stopRequested || h.promise().wait == Routine::Wait::None) {
        h.destroy();
        entries_.erase(it);
        return;
    }
    arm(*it);
}

void RoutineScheduler::stop(RoutineHandle handle) {
    if (!handle) return;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.id == handle.id(); });
    if (it == entries_.end()) return;
    if (it->id == running_) {  // stopping itself: finish once it suspends
        it->stopRequested = true;
        return;
    }
    // A routine further up the resume stack must not be destroyed under it either.
    if (it->handle && !it->stopRequested) {
        it->handle.destroy();
        entries_.erase(it);
    }
}

void RoutineScheduler::stopAllOf(const Component* owner) {
    for (size_t i = 0; i < entries_.size();) {
        if (entries_[i].owner == owner) {
            if (entries_[i].id == running_) {
                entries_[i].stopRequested = true;
                ++i;
                continue;
            }
            entries_[i].handle.destroy();
            // Erasing shifts the next entry into slot i, so i stays put.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

bool RoutineScheduler::running(RoutineHandle handle) const {
    return handle && std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
               return e.id == handle.id() && !e.stopRequested;
           });
}

void RoutineScheduler::tick(double gameTime, uint64_t frame) {
    now_ = gameTime;
    frame_ = frame;
    // Collect first: resuming may start or stop other routines. Ones started during this tick
    // wait for the next one. A tiny tolerance keeps float waits from slipping a frame.
    due_.clear();
    for (const Entry& e : entries_) {
        if (e.stopRequested) continue;
        bool due = false;
        switch (e.handle.promise().wait) {
            case Routine::Wait::Frame:
                due = frame >= e.resumeFrame;
                break;
            case Routine::Wait::Seconds:
                due = frame >= e.resumeFrame && gameTime + 1e-6 >= e.resumeAt;
                break;
            case Routine::Wait::None:
                due = true;
                break;
        }
        if (due) due_.push_back(e.id);
    }
    // Ids rather than indexes, since a resume can erase entries and shift the rest.
    for (uint64_t id : due_) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end() || it->stopRequested) continue;
        resume(static_cast<size_t>(it - entries_.begin()));
    }
}

}  // namespace platform
