/*
 * Feeds each frame into two stores at once: a ring of recent samples and a running record of sums,
 * maxima and a histogram. summary() walks the ring backwards and finds the middle sample, while
 * total() reads the running record, whose size does not grow with the run. Both fill the same
 * Summary, which format() turns into text. lastCount_ links one frame to the next, since a frame's
 * allocations are the difference between two readings of the counter.
 */
#include "platform/desktop/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace platform {

// A capacity of 0 becomes 1, because ring positions are taken modulo the ring's size.
FrameStats::FrameStats(double windowSeconds, size_t capacity)
    : window_(windowSeconds), ring_(std::max<size_t>(capacity, 1)), histogram_(kBins) {
    scratch_.reserve(ring_.size());
}

void FrameStats::setAllocationCounter(uint64_t (*counter)()) {
    counter_ = counter;
    // Reading the counter here keeps earlier allocations out of the first frame's share.
    lastCount_ = counter_ ? counter_() : 0;
}

void FrameStats::addFrame(double seconds, int drawCalls) {
    uint64_t allocations = 0;
    if (counter_) {
        const uint64_t now = counter_();
        allocations = now - lastCount_;
        lastCount_ = now;
    }
    ring_[next_] = {static_cast<float>(seconds), drawCalls, allocations};
    next_ = (next_ + 1) % ring_.size();
    count_ = std::min(count_ + 1, ring_.size());

    // Seconds times 10000 gives tenths of a millisecond: 0.01675 s is 167.5 and goes to bin 167.
    // Zero and negative times go to bin 0.
    const double tenths = seconds * 10000.0;
    const size_t bin = tenths > 0 ? std::min(static_cast<size_t>(tenths), kBins - 1) : 0;
    ++histogram_[bin];
    ++run_.frames;
    run_.seconds += seconds;
    run_.worstMs = std::max(run_.worstMs, seconds * 1000.0);
    runDrawCalls_ += drawCalls;
    run_.drawCallsMax = std::max(run_.drawCallsMax, drawCalls);
    runAllocations_ += static_cast<double>(allocations);
    run_.allocationsMax = std::max(run_.allocationsMax, allocations);
}

void FrameStats::clear() {
    // The old samples stay in the ring, but with count_ at 0 summary() cannot reach them.
    next_ = count_ = 0;
    if (counter_) lastCount_ = counter_();
    std::fill(histogram_.begin(), histogram_.end(), 0u);
    run_ = {};
    runDrawCalls_ = runAllocations_ = 0;
}

FrameStats::Summary FrameStats::total() const {
    Summary s = run_;
    s.allocationsCounted = counter_ != nullptr;
    if (s.frames == 0) return s;
    // The middle frame's bin, read at its centre.
    const uint64_t half = (static_cast<uint64_t>(s.frames) + 1) / 2;
    uint64_t seen = 0;
    for (size_t bin = 0; bin < kBins; ++bin) {
        seen += histogram_[bin];
        if (seen >= half) {
            // Bin 167 reads as 16.75 ms; the cap keeps the median from exceeding a worst frame of,
            // say, 16.72 ms.
            s.medianMs = std::min((static_cast<double>(bin) + 0.5) / 10.0, s.worstMs);
            break;
        }
    }
    s.drawCallsMean = runDrawCalls_ / s.frames;
    s.allocationsMean = runAllocations_ / s.frames;
    return s;
}

FrameStats::Summary FrameStats::summary() const {
    Summary s;
    s.allocationsCounted = counter_ != nullptr;
    scratch_.clear();
    double drawCalls = 0, allocations = 0;
    // Newest first, until the window is covered.
    for (size_t k = 0; k < count_ && s.seconds < window_; ++k) {
        // Adding the ring's size first keeps the unsigned index from wrapping below zero: with
        // next_ 0, size 4 and k 0 it is slot 3. The frame that takes the sum past the window is
        // still counted.
        const Sample& f = ring_[(next_ + ring_.size() - 1 - k) % ring_.size()];
        scratch_.push_back(f.seconds);
        s.seconds += f.seconds;
        s.worstMs = std::max(s.worstMs, f.seconds * 1000.0);
        drawCalls += f.drawCalls;
        s.drawCallsMax = std::max(s.drawCallsMax, f.drawCalls);
        allocations += static_cast<double>(f.allocations);
        s.allocationsMax = std::max(s.allocationsMax, f.allocations);
    }
    s.frames = static_cast<int>(scratch_.size());
    if (s.frames == 0) return s;
    const size_t mid = scratch_.size() / 2;
    // Only the middle element has to land in its place, so a full sort is not needed. With 4
    // frames mid is 2, the upper middle.
    std::nth_element(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(mid),
                     scratch_.end());
    double median = scratch_[mid];
    if (scratch_.size() % 2 == 0) {
        // The lower middle is the largest of the lower half.
        median = (median + *std::max_element(scratch_.begin(),
                                             scratch_.begin() + static_cast<std::ptrdiff_t>(mid))) /
                 2;
    }
    s.medianMs = median * 1000.0;
    s.drawCallsMean = drawCalls / s.frames;
    s.allocationsMean = allocations / s.frames;
    return s;
}

int FrameStats::format(const Summary& s, char* out, size_t size) {
    if (!s.allocationsCounted)
        return std::snprintf(
            out, size,
            "%d frames in %.1f s: median %.1f ms, worst %.1f ms, draw calls %.0f (max %d)",
            s.frames, s.seconds, s.medianMs, s.worstMs, s.drawCallsMean, s.drawCallsMax);
    return std::snprintf(out, size,
                         "%d frames in %.1f s: median %.1f ms, worst %.1f ms, draw calls %.0f (max "
                         "%d), allocations per frame %.1f (max %llu)",
                         s.frames, s.seconds, s.medianMs, s.worstMs, s.drawCallsMean,
                         s.drawCallsMax, s.allocationsMean,
                         static_cast<unsigned long long>(s.allocationsMax));
}

}  // namespace platform
