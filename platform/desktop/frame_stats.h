#pragma once
// Frame-time statistics of the last few seconds and of the whole run: median and worst frame,
// draw calls, and heap allocations per frame when the caller counts them. Fixed storage: adding
// a frame never allocates.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class FrameStats {
  public:
    // Keeps the frames of the last `windowSeconds`, at most `capacity` of them.
    explicit FrameStats(double windowSeconds = 5, size_t capacity = 2048);

    // A count of heap allocations so far, kept by the caller (an operator new that counts).
    // Read once per frame; null: allocations are not reported.
    void setAllocationCounter(uint64_t (*counter)());

    // One displayed frame: its real length and the renderer's draw calls. The allocations are
    // the counter's growth since the previous frame.
    void addFrame(double seconds, int drawCalls);
    void clear();

    struct Summary {
        int frames = 0;
        double seconds = 0;  // time the frames cover
        double medianMs = 0, worstMs = 0;
        double drawCallsMean = 0;
        int drawCallsMax = 0;
        bool allocationsCounted = false;
        double allocationsMean = 0;
        uint64_t allocationsMax = 0;
    };
    // Over the frames of the last windowSeconds.
    Summary summary() const;
    // Over every frame since the start (or clear); the median to a tenth of a millisecond.
    Summary total() const;
    // One line, e.g. "300 frames in 5.0 s: median 16.7 ms, worst 18.1 ms, draw calls 12 (max
    // 14), allocations per frame 0 (max 0)". Writes at most `size` bytes including the end;
    // returns the length it wanted, like snprintf.
    int format(char* out, size_t size) const { return format(summary(), out, size); }
    static int format(const Summary& summary, char* out, size_t size);

  private:
    struct Sample {
        float seconds;
        int drawCalls;
        uint64_t allocations;
    };
    double window_;
    std::vector<Sample> ring_;
    size_t next_ = 0, count_ = 0;
    uint64_t (*counter_)() = nullptr;
    uint64_t lastCount_ = 0;
    mutable std::vector<float> scratch_;

    // The whole run: frame times in tenths of a millisecond (the last bin holds every longer
    // frame), and the sums.
    static constexpr size_t kBins = 2000;
    std::vector<uint32_t> histogram_;
    Summary run_;
    double runDrawCalls_ = 0, runAllocations_ = 0;
};

}  // namespace platform
