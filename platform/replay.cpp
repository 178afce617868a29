/*
 * Records play as a seed, a starting state, runs of frame lengths and input events, and plays it
 * back by feeding the same inputs to an engine ahead of each frame. ReplayRecorder stamps events
 * with the index of the frame about to run and merges equal frame lengths into runs; ReplayPlayer
 * walks the same lists in the same order. Between the two, encodeReplay() and decodeReplay() turn
 * a Replay into compact bytes and back, with base64url text as a second form. Writer and reader
 * must agree field by field, and both run the same Predictor over pointer positions, so a change
 * to one side needs its twin. Decoding checks each count, range and total before use.
 */
#include "platform/replay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/headless.h"
#include "platform/ui.h"

namespace platform {

// ---- the clock ----

uint32_t measuredFrameTicks(double seconds) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (!(seconds > 0)) return 0;
    // Refresh rates whose period is a whole number of ticks.
    static constexpr uint32_t kRates[] = {24, 30, 48, 50, 60, 72, 75, 90, 100, 120, 144, 165, 240};
    constexpr double kNear = 0.03;
    // The rates are tried in rising order and the first within 3% wins. A measured 0.0165 s is
    // 0.00017 s off the 60 Hz period, inside its 0.0005 s margin, so it snaps to 12000 ticks. The
    // margins of 72 and 75 Hz overlap, and a time in the overlap goes to 72.
    for (uint32_t hz : kRates) {
        const double period = 1.0 / hz;
        // Adding half the divisor rounds the integer division to the nearest tick.
        if (std::abs(seconds - period) <= period * kNear) return (kTicksPerSecond + hz / 2) / hz;
    }
    const double ticks = std::round(seconds * kTicksPerSecond);
    // Compared while still a double: casting a huge or infinite value to uint32_t would be
    // undefined.
    if (ticks >= kMaxFrameTicks) return kMaxFrameTicks;
    // A positive time too short for one tick still counts as one, so 0 is returned only for input
    // that is not a positive time.
    return std::max<uint32_t>(1, static_cast<uint32_t>(ticks));
}

// Gives the tick count whose ticksToSeconds() is exactly this float, or 0 when there is none. The
// nearest count is only a candidate; the conversion back has to reproduce the argument bit for
// bit. NaN, non-positive and overlong times also give 0.
uint32_t exactFrameTicks(float seconds) {
    if (!(seconds > 0) || seconds > ticksToSeconds(kMaxFrameTicks)) return 0;
    const auto ticks = static_cast<uint32_t>(std::lround(double(seconds) * kTicksPerSecond));
    return ticks > 0 && ticksToSeconds(ticks) == seconds ? ticks : 0;
}

// ---- the format ----

namespace {

constexpr char kMagic[4] = {'R', 'S', 'R', 'P'};

uint32_t floatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
float bitsFloat(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}
// A float's bits as a number that grows with its value, so near positions are near numbers
// (-0 and +0 stay apart).
int64_t ordered(float f) {
    // Negative floats have growing magnitude bits as they fall, so these are negated, and shifted
    // by one to leave 0 to +0. So +0 gives 0, -0 gives -1, 1.0f gives 1065353216 and -1.0f gives
    // -1065353217.
    const uint32_t b = floatBits(f);
    return (b & 0x80000000u) ? -int64_t(b & 0x7fffffffu) - 1 : int64_t(b);
}
// Exact inverse of ordered(). The argument must lie within kOrderedMin to kOrderedMax, or the
// narrowing to 32 bits would drop part of it; decodeReplay() checks that first.
float unordered(int64_t o) {
    return o >= 0 ? bitsFloat(uint32_t(o)) : bitsFloat(0x80000000u | uint32_t(-(o + 1)));
}
constexpr int64_t kOrderedMin = -int64_t(0x7fffffff) - 1, kOrderedMax = 0x7fffffff;

// Interleaves signs so that small values of either sign make short varints: 0, -1, 1, -2 become 0,
// 1, 2, 3.
uint64_t zigzag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
int64_t unzigzag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

bool isPointer(ReplayEvent::Kind k) {
    return k == ReplayEvent::Kind::Press || k == ReplayEvent::Kind::Move ||
           k == ReplayEvent::Kind::Release;
}

// A move continues the last one's step; any other pointer event is taken from where the
// pointer was. A drag's moves are then a byte or two each.
struct Predictor {
    // Encoder and decoder each keep one of these and must call predict() before update() for each
    // pointer event, with the same values, or all later positions drift. For x at 100 (press), 103
    // and 106 (moves) the stored differences are 100, 3 and 0: the first move has no step to carry
    // on, the second does.
    int64_t x = 0, y = 0, vx = 0, vy = 0;
    bool moving = false;
    void predict(ReplayEvent::Kind k, int64_t& px, int64_t& py) const {
        const bool carry = k == ReplayEvent::Kind::Move && moving;
        px = x + (carry ? vx : 0);
        py = y + (carry ? vy : 0);
    }
    void update(ReplayEvent::Kind k, int64_t nx, int64_t ny) {
        vx = nx - x;
        vy = ny - y;
        x = nx;
        y = ny;
        moving = k == ReplayEvent::Kind::Move;
    }
};

// Pointer positions on a grid of 1/2^k pixels (k = 0..kMaxGrid), when every one of a replay's
// is: a finger's whole (or half, quarter, eighth) pixels are then small whole numbers, and a
// drag's moves a byte each. Otherwise their float bits (kNoGrid).
constexpr uint8_t kMaxGrid = 3, kNoGrid = 0xFF;
// With the finest grid of 1/8 pixel this reaches 2^23 steps, which a float still holds exactly, so
// grid positions survive the trip without rounding.
constexpr double kGridReach = 1 << 20;  // pixels from the origin a grid position may lie

// True when v is a whole number of 1/2^k pixels: 10.5 fails at k = 0 and passes at k = 1. Negative
// zero is refused because a whole number cannot keep its sign, and the replayed bits would differ.
bool onGrid(float v, int k) {
    const double scaled = std::ldexp(double(v), k);
    return std::isfinite(v) && !(v == 0 && std::signbit(v)) && std::abs(double(v)) <= kGridReach &&
           std::trunc(scaled) == scaled;
}

// Tries the coarsest grid first, since it makes the smallest numbers. Positions 10.5 and 3.25 give
// k = 2. One position that fits none puts the whole replay on float bits, and a replay without
// pointer events gets grid 0.
uint8_t pointerGrid(const std::vector<ReplayEvent>& events) {
    for (int k = 0; k <= kMaxGrid; ++k) {
        bool all = true;
        for (const ReplayEvent& e : events)
            if (isPointer(e.kind) && (!onGrid(e.x, k) || !onGrid(e.y, k))) {
                all = false;
                break;
            }
        if (all) return uint8_t(k);
    }
    return kNoGrid;
}

// A run of frames is a count and 1 to 3 periods a frame, or else its own ticks.
constexpr uint32_t kPeriodTimes = 3;

// The ticks most frames took (a 60 Hz display's 12000 when there are none).
uint32_t commonPeriod(const std::vector<FrameRun>& runs) {
    // Sorting brings equal lengths together, so one pass can add up the frames of runs that are
    // scattered through the replay.
    std::vector<std::pair<uint32_t, uint64_t>> frames;  // ticks, frames
    frames.reserve(runs.size());
    // Only a length a frame may have can be the period (a run of no time would divide by 0; the
    // decoder refuses such a replay anyway).
    for (const FrameRun& f : runs)
        if (f.ticks >= 1 && f.ticks <= kMaxFrameTicks) frames.push_back({f.ticks, f.count});
    std::sort(frames.begin(), frames.end());
    uint32_t best = kTicksPerSecond / 60;
    uint64_t most = 0;
    for (size_t i = 0; i < frames.size();) {
        uint64_t n = 0;
        size_t j = i;
        for (; j < frames.size() && frames[j].first == frames[i].first; ++j) n += frames[j].second;
        // Strictly greater, so on a tie the shorter length, met first, stays. The choice affects
        // only the size of the encoding, as the period itself is written out.
        if (n > most) {
            most = n;
            best = frames[i].first;
        }
        i = j;
    }
    return best;
}

class Writer {
  public:
    std::vector<uint8_t> out;
    void byte(uint8_t b) { out.push_back(b); }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            out.push_back(uint8_t(v) | 0x80);
            v >>= 7;
        }
        out.push_back(uint8_t(v));
    }
    // Lowest byte first, whatever the byte order of the machine.
    void fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
    void word(std::string_view s) {
        varint(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
};

// A cursor over bytes it does not own, which must outlive it. Each read returns false on failure,
// and the first message is kept. The start offset must not exceed the size, or left() would wrap
// round to a huge number.
class Reader {
  public:
    Reader(std::span<const uint8_t> b, size_t from) : b_(b), at_(from) {}
    size_t left() const { return b_.size() - at_; }
    size_t at() const { return at_; }
    const std::string& error() const { return error_; }
    // Returns false so that a read can fail and return in one statement. Later failures do not
    // replace the first message, which names the byte where reading stopped.
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why + " (at byte " + std::to_string(at_) + ")";
        return false;
    }
    bool byte(uint8_t& v, const char* what) {
        if (!left()) return fail(std::string("cut short in ") + what);
        v = b_[at_++];
        return true;
    }
    // Reverses Writer::varint(), but accepts only its shortest form: 0x80 0x00 would also mean 0
    // and is refused.
    bool varint(uint64_t& v, const char* what) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t c = 0;
            if (!byte(c, what)) return false;
            // Nine bytes have supplied 63 bits by now, so the tenth may add only the last one; a
            // larger byte would not fit 64 bits or would ask for an eleventh.
            if (shift == 63 && c > 1) return fail(std::string(what) + " is too large");
            v |= uint64_t(c & 0x7f) << shift;
            // One way to write each number: a replay has one binary form.
            if (!(c & 0x80))
                return shift == 0 || c ? true : fail(std::string(what) + " is written too long");
        }
        return fail(std::string(what) + " is too large");
    }
    // A whole number from lo to hi.
    bool number(uint64_t& v, uint64_t lo, uint64_t hi, const char* what) {
        if (!varint(v, what)) return false;
        if (v < lo || v > hi)
            return fail(std::string(what) + " " + std::to_string(v) + " is outside " +
                        std::to_string(lo) + " to " + std::to_string(hi));
        return true;
    }
    // The length is checked once for all bytes, so a short input consumes nothing.
    bool fixed(uint64_t& v, int bytes, const char* what) {
        if (left() < size_t(bytes)) return fail(std::string("cut short in ") + what);
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(b_[at_++]) << (8 * i);
        return true;
    }
    bool word(std::string& s, size_t lo, const char* what) {
        uint64_t n;
        if (!number(n, lo, Replay::kMaxWord, what)) return false;
        if (left() < n) return fail(std::string("cut short in ") + what);
        s.assign(reinterpret_cast<const char*>(b_.data() + at_), size_t(n));
        at_ += size_t(n);
        return true;
    }
    // A count of items each taking at least `minBytes`: checked against the cap and against
    // what is left before anything is made for them.
    bool count(uint64_t& n, uint64_t cap, size_t minBytes, const char* what) {
        if (!number(n, 0, cap, what)) return false;
        // Dividing what is left, rather than multiplying n, cannot overflow. The caller resizes a
        // vector to n next, so a few bytes cannot ask for a large allocation.
        if (n > left() / minBytes)
            return fail(std::string("cut short: ") + what + " says more than the bytes hold");
        return true;
    }

  private:
    std::span<const uint8_t> b_;
    size_t at_;
    std::string error_;
};

bool screenSide(float v) {
    return std::isfinite(v) && v >= 1 && v <= float(Replay::kMaxScreenSide);
}

}  // namespace

uint64_t Replay::frameCount() const {
    uint64_t n = 0;
    for (const FrameRun& r : frames) n += r.count;
    return n;
}

uint64_t Replay::ticks() const {
    uint64_t n = 0;
    // Widened before multiplying, as a long run's ticks could overflow 32 bits.
    for (const FrameRun& r : frames) n += uint64_t(r.ticks) * r.count;
    return n;
}

// Writes the fields in the order decodeReplay() reads them, always in the current version. It does
// not validate: frames and events must already be in order and within the limits, or the result
// will not decode.
std::vector<uint8_t> encodeReplay(const Replay& r) {
    Writer w;
    w.out.reserve(256 + r.events.size() * 4 + r.frames.size() * 4 + r.levels.size() * 10);
    w.out.insert(w.out.end(), kMagic, kMagic + 4);
    w.byte(Replay::kVersion);
    w.fixed(r.dataHash, 8);
    w.varint(r.seed);
    // Stored plus one so that -1 becomes 0 and stays a one-byte unsigned varint. The sum is made
    // in 64 bits so the largest int32_t cannot overflow.
    w.varint(uint64_t(int64_t(r.dailyDay) + 1));
    // A negative day would turn into a huge unsigned number, so it is written as 0.
    w.varint(uint64_t(std::max(r.today, 0)));
    w.fixed(floatBits(r.screenWidth), 4);
    w.fixed(floatBits(r.screenHeight), 4);
    // The low two bits hold the reachability and the next three the advertising switches:
    // reachability 1 with adFill and adLateReward makes 1 + 4 + 16 = 21.
    w.byte(uint8_t((r.reachability & 3) | (r.adFill ? 4 : 0) | (r.adShowFails ? 8 : 0) |
                   (r.adLateReward ? 16 : 0)));
    w.word(r.language);
    w.varint(r.startScore);
    w.varint(r.settings.size());
    for (const ReplaySetting& s : r.settings) {
        w.word(s.key);
        w.varint(zigzag(s.value));
    }
    w.varint(r.names.size());
    for (const std::string& n : r.names) w.word(n);
    // The display's period, and each run as its count and how many periods a frame took: a
    // frame dropped now and then (a run of one frame of twice the period) is then a byte.
    const uint32_t period = commonPeriod(r.frames);
    w.varint(period);
    w.varint(r.frames.size());
    for (const FrameRun& f : r.frames) {
        // The low two bits of a run's number are 0 to 2 for one to three periods, or 3 when the
        // ticks follow by themselves. With a period of 12000, five frames of 24000 ticks give 5 *
        // 4 + 1 = 21; frames of 13000 use the escape.
        const uint32_t times = f.ticks % period == 0 ? f.ticks / period : 0;
        const bool whole = times >= 1 && times <= kPeriodTimes;
        w.varint(uint64_t(f.count) << 2 | (whole ? times - 1 : kPeriodTimes));
        if (!whole) w.varint(f.ticks);
    }
    const uint8_t grid = pointerGrid(r.events);
    w.byte(grid);
    w.varint(r.events.size());
    uint32_t last = 0;
    Predictor p;
    for (const ReplayEvent& e : r.events) {
        // Frames are stored as the gap from the previous event, with the kind in the low three
        // bits. Events must be in frame order, since a backward step would wrap in the unsigned
        // subtraction. Three bits leave room for eight kinds, all of which are in use.
        w.varint((uint64_t(e.frame - last) << 3) | uint64_t(e.kind));
        last = e.frame;
        switch (e.kind) {
            case ReplayEvent::Kind::Press:
            case ReplayEvent::Kind::Move:
            case ReplayEvent::Kind::Release: {
                int64_t px, py;
                p.predict(e.kind, px, py);
                const bool gridded = grid != kNoGrid;
                // pointerGrid() has checked each position at this grid, so the scaled value is
                // whole and the cast drops nothing: 10.5 at grid 1 is stored as 21.
                const int64_t x = gridded ? int64_t(std::ldexp(double(e.x), grid)) : ordered(e.x);
                const int64_t y = gridded ? int64_t(std::ldexp(double(e.y), grid)) : ordered(e.y);
                w.varint(zigzag(x - px));
                w.varint(zigzag(y - py));
                p.update(e.kind, x, y);
                break;
            }
            case ReplayEvent::Kind::Back:
                break;
            case ReplayEvent::Kind::Tap:
                w.varint(e.code);
                break;
            case ReplayEvent::Kind::Ad:
            case ReplayEvent::Kind::Network:
                w.byte(e.code);
                break;
            case ReplayEvent::Kind::Screen:
                w.fixed(floatBits(e.x), 4);
                w.fixed(floatBits(e.y), 4);
                break;
        }
    }
    w.varint(r.score);
    w.varint(r.level);
    w.fixed(r.endHash, 8);
    w.varint(r.levels.size());
    // Level marks have their own chain of gaps from frame 0, so the last event's frame must not
    // carry over.
    last = 0;
    for (const LevelMark& m : r.levels) {
        w.varint(m.frame - last);
        last = m.frame;
        w.fixed(m.hash, 8);
    }
    // A member of a local is not moved on return by itself; without this the whole buffer would be
    // copied.
    return std::move(w.out);
}

// Returns true only if the bytes are one complete replay with nothing after it. On failure error
// says why and r is left partly filled, so callers must not use it.
bool decodeReplay(std::span<const uint8_t> bytes, Replay& r, std::string& error) {
    r = Replay{};
    auto failed = [&](Reader& rd) {
        error = rd.error();
        return false;
    };
    if (bytes.size() > Replay::kMaxBytes) {
        error = "larger than " + std::to_string(Replay::kMaxBytes >> 20) + " MiB";
        return false;
    }
    // Five bytes are the four of the mark and the version, so the read of the version below cannot
    // fail.
    if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a replay (no RSRP at its start)";
        return false;
    }
    Reader rd(bytes, 4);
    uint8_t version = 0, flags = 0;
    rd.byte(version, "the version");
    // Version 1 kept every position as float bits.
    if (version != Replay::kVersion && version != 1) {
        error = "version " + std::to_string(version) + " of the format; this game reads " +
                std::to_string(Replay::kVersion);
        return false;
    }
    uint64_t v = 0;
    if (!rd.fixed(r.dataHash, 8, "the data hash") || !rd.varint(r.seed, "the seed"))
        return failed(rd);
    constexpr uint64_t kMaxDay = 2932896;  // 9999-12-31
    // The stored day is one higher than the real one, with 0 standing for -1, hence the limit of
    // kMaxDay + 1.
    if (!rd.number(v, 0, kMaxDay + 1, "the daily run's day")) return failed(rd);
    r.dailyDay = int32_t(int64_t(v) - 1);
    if (!rd.number(v, 0, kMaxDay, "today")) return failed(rd);
    r.today = int32_t(v);
    if (!rd.fixed(v, 4, "the screen")) return failed(rd);
    r.screenWidth = bitsFloat(uint32_t(v));
    if (!rd.fixed(v, 4, "the screen")) return failed(rd);
    r.screenHeight = bitsFloat(uint32_t(v));
    // Here and below, the comma expression records the reason in the reader, and then failed()
    // copies it to error and supplies the false.
    if (!screenSide(r.screenWidth) || !screenSide(r.screenHeight))
        return rd.fail("the screen is not 1 to 16384 pixels a side"), failed(rd);
    if (!rd.byte(flags, "the flags")) return failed(rd);
    // Two bits could hold a fourth reachability, which is refused, as are bits above the five in
    // use.
    if ((flags & 3) > 2 || (flags & ~31u)) return rd.fail("unknown flags"), failed(rd);
    r.reachability = flags & 3;
    r.adFill = flags & 4;
    r.adShowFails = flags & 8;
    r.adLateReward = flags & 16;
    if (!rd.word(r.language, 0, "the language")) return failed(rd);
    if (!rd.number(v, 0, 1000000000, "the start score")) return failed(rd);
    r.startScore = uint32_t(v);
    uint64_t n = 0;
    if (!rd.count(n, Replay::kMaxSettings, 2, "the settings")) return failed(rd);
    r.settings.resize(size_t(n));
    for (ReplaySetting& s : r.settings) {
        if (!rd.word(s.key, 1, "a setting's key") || !rd.varint(v, "a setting's value"))
            return failed(rd);
        // Checked at 64 bits before narrowing, so a large value is refused rather than wrapped
        // into another setting.
        const int64_t value = unzigzag(v);
        if (value < INT32_MIN || value > INT32_MAX)
            return rd.fail("a setting's value is not a 32-bit number"), failed(rd);
        s.value = int32_t(value);
    }
    if (!rd.count(n, Replay::kMaxNames, 2, "the button names")) return failed(rd);
    r.names.resize(size_t(n));
    for (std::string& name : r.names)
        if (!rd.word(name, 1, "a button's name")) return failed(rd);
    uint64_t period = 0;
    if (version >= 2 && !rd.number(period, 1, kMaxFrameTicks, "the frames' period"))
        return failed(rd);
    // The smallest run takes one byte in version 2, its count and period code together, but two in
    // version 1, its ticks and its count.
    if (!rd.count(n, Replay::kMaxRuns, version >= 2 ? 1 : 2, "the frame runs")) return failed(rd);
    r.frames.resize(size_t(n));
    uint64_t frames = 0, ticks = 0;
    for (FrameRun& f : r.frames) {
        if (version >= 2) {
            // The lower bound of 4 is a count of 1 with code 0, so empty runs are refused.
            // ReplayPlayer::next() relies on that, as it takes at least one frame from each run it
            // reaches.
            if (!rd.number(v, 4, (uint64_t(Replay::kMaxFrames) << 2) | 3, "a run of frames"))
                return failed(rd);
            const uint64_t times = (v & 3) + 1;
            f.count = uint32_t(v >> 2);
            if (times <= kPeriodTimes) {
                if (period * times > kMaxFrameTicks)
                    return rd.fail("a frame longer than a frame may be"), failed(rd);
                f.ticks = uint32_t(period * times);
            } else {
                if (!rd.number(v, 1, kMaxFrameTicks, "a frame's ticks")) return failed(rd);
                f.ticks = uint32_t(v);
            }
        } else {
            if (!rd.number(v, 1, kMaxFrameTicks, "a frame's ticks")) return failed(rd);
            f.ticks = uint32_t(v);
            if (!rd.number(v, 1, Replay::kMaxFrames, "a run of frames")) return failed(rd);
            f.count = uint32_t(v);
        }
        frames += f.count;
        ticks += uint64_t(f.ticks) * f.count;
        // Totals are checked after each run, so they stop growing as soon as a limit is passed and
        // the uint32_t frame numbers made from them below cannot overflow.
        if (frames > Replay::kMaxFrames)
            return rd.fail("more frames than a replay holds"), failed(rd);
        if (ticks > Replay::kMaxTicks) return rd.fail("longer than an hour of play"), failed(rd);
    }
    // A version 1 replay has no grid byte and keeps this value, so its positions are read as float
    // bits.
    uint8_t grid = kNoGrid;
    if (version >= 2 && !rd.byte(grid, "the pointer's grid")) return failed(rd);
    if (grid > kMaxGrid && grid != kNoGrid) return rd.fail("an unknown pointer grid"), failed(rd);
    if (!rd.count(n, Replay::kMaxEvents, 1, "the events")) return failed(rd);
    r.events.resize(size_t(n));
    uint64_t frame = 0;
    Predictor p;
    // The reach in grid steps: at grid 2 it is 1048576 * 4 = 4194304.
    const int64_t gridReach = int64_t(kGridReach) << (grid == kNoGrid ? 0 : grid);
    for (ReplayEvent& e : r.events) {
        if (!rd.varint(v, "an event")) return failed(rd);
        frame += v >> 3;
        if ((v >> 3) > frames || frame >= frames)
            return rd.fail("an event after the last frame"), failed(rd);
        e.frame = uint32_t(frame);
        e.kind = ReplayEvent::Kind(v & 7);
        if (isPointer(e.kind)) {
            int64_t px, py;
            p.predict(e.kind, px, py);
            uint64_t dx, dy;
            if (!rd.varint(dx, "a position") || !rd.varint(dy, "a position")) return failed(rd);
            // Far-off deltas would overflow; anything outside a float's bits is refused.
            const int64_t ux = unzigzag(dx), uy = unzigzag(dy);
            // A prediction is the last position plus a step of up to twice the range, so it can
            // lie about three ranges out, and a valid difference can span about four. This bound
            // lets those through and keeps the additions below far from overflowing 64 bits.
            if (ux < kOrderedMin * 4 || ux > kOrderedMax * 4 || uy < kOrderedMin * 4 ||
                uy > kOrderedMax * 4)
                return rd.fail("a position is not a number"), failed(rd);
            const int64_t x = px + ux, y = py + uy;
            // Positions are checked before conversion and before they enter the predictor, so the
            // steps it works out stay bounded for the next event too.
            if (grid != kNoGrid) {
                if (x < -gridReach || x > gridReach || y < -gridReach || y > gridReach)
                    return rd.fail("a position is out of reach"), failed(rd);
                e.x = float(std::ldexp(double(x), -grid));
                e.y = float(std::ldexp(double(y), -grid));
            } else {
                if (x < kOrderedMin || x > kOrderedMax || y < kOrderedMin || y > kOrderedMax)
                    return rd.fail("a position is not a number"), failed(rd);
                e.x = unordered(x);
                e.y = unordered(y);
            }
            p.update(e.kind, x, y);
        } else if (e.kind == ReplayEvent::Kind::Tap) {
            // With no names the upper limit would be -1 in an unsigned type, so 0 is used here and
            // the next check refuses the tap.
            if (!rd.number(v, 0, r.names.empty() ? 0 : r.names.size() - 1, "a tap's button"))
                return failed(rd);
            if (r.names.empty()) return rd.fail("a tap without button names"), failed(rd);
            e.code = uint8_t(v);
        } else if (e.kind == ReplayEvent::Kind::Ad || e.kind == ReplayEvent::Kind::Network) {
            if (!rd.byte(e.code, "an event")) return failed(rd);
            // Makes the casts to AdControl and Reachability during playback land only on known
            // values.
            if (e.code >= (e.kind == ReplayEvent::Kind::Ad ? kAdControls : 3))
                return rd.fail("an unknown advertising or network event"), failed(rd);
        } else if (e.kind == ReplayEvent::Kind::Screen) {
            uint64_t w, h;
            if (!rd.fixed(w, 4, "a screen size") || !rd.fixed(h, 4, "a screen size"))
                return failed(rd);
            e.x = bitsFloat(uint32_t(w));
            e.y = bitsFloat(uint32_t(h));
            if (!screenSide(e.x) || !screenSide(e.y))
                return rd.fail("the screen is not 1 to 16384 pixels a side"), failed(rd);
        }
    }
    if (!rd.number(v, 0, 1000000000, "the score")) return failed(rd);
    r.score = uint32_t(v);
    if (!rd.number(v, 0, 1000000000, "the level")) return failed(rd);
    r.level = uint32_t(v);
    if (!rd.fixed(r.endHash, 8, "the end hash")) return failed(rd);
    if (!rd.count(n, Replay::kMaxLevels, 9, "the levels")) return failed(rd);
    r.levels.resize(size_t(n));
    frame = 0;
    for (LevelMark& m : r.levels) {
        if (!rd.varint(v, "a level's frame")) return failed(rd);
        // The gap may be any 64-bit number, and adding it as it is could wrap back into range.
        // Cutting it to frames + 1 keeps it too large and so still refused by the next check.
        frame += std::min<uint64_t>(v, frames + 1);
        // Unlike an event, a level mark may equal the frame count: a level can start after the
        // last frame has been recorded, and the recorder keeps that mark.
        if (frame > frames) return rd.fail("a level after the last frame"), failed(rd);
        m.frame = uint32_t(frame);
        if (!rd.fixed(m.hash, 8, "a level's hash")) return failed(rd);
    }
    // Refusing leftovers keeps one byte sequence per replay and catches files that were joined or
    // damaged at the end.
    if (rd.left()) return rd.fail(std::to_string(rd.left()) + " bytes after the end"), failed(rd);
    return true;
}

// ---- text ----

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The inverse of kAlphabet, so the two must change together. -1 marks a character outside it, '='
// included.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}
}  // namespace

std::string base64url(std::span<const uint8_t> b) {
    std::string s;
    // The exact length without padding: 1, 2 and 3 bytes take 2, 3 and 4 characters.
    s.reserve((b.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= b.size(); i += 3) {
        const uint32_t v = uint32_t(b[i]) << 16 | uint32_t(b[i + 1]) << 8 | b[i + 2];
        for (int k = 18; k >= 0; k -= 6) s += kAlphabet[(v >> k) & 63];
    }
    // One byte left over makes two characters and two bytes make three. The unused low bits are
    // zero, which fromBase64url() insists on.
    if (b.size() - i == 1) {
        const uint32_t v = uint32_t(b[i]) << 16;
        s += kAlphabet[(v >> 18) & 63];
        s += kAlphabet[(v >> 12) & 63];
    } else if (b.size() - i == 2) {
        const uint32_t v = uint32_t(b[i]) << 16 | uint32_t(b[i + 1]) << 8;
        s += kAlphabet[(v >> 18) & 63];
        s += kAlphabet[(v >> 12) & 63];
        s += kAlphabet[(v >> 6) & 63];
    }
    return s;
}

// Accepts unpadded text only. "QQ" gives the byte 0x41, while "QR" leaves a set bit over and is
// refused. On failure out may hold the bytes read so far.
bool fromBase64url(std::string_view t, std::vector<uint8_t>& out) {
    out.clear();
    // A single character left over carries six bits, too few for a byte.
    if (t.size() % 4 == 1) return false;
    out.reserve(t.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : t) {
        const int v = sextet(c);
        if (v < 0) return false;
        // Bits already written out are shifted off the top in time. That does no harm, since only
        // the lowest few, counted by bits, are still wanted.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    // The bits left over must be zero, so each text has one meaning.
    return (acc & ((1u << bits) - 1)) == 0;
}

std::string encodeReplayText(const Replay& replay) { return base64url(encodeReplay(replay)); }

bool decodeReplayText(std::string_view text, Replay& out, std::string& error) {
    // Checked before decoding so that oversized text does not allocate a buffer. The formula is
    // the text length of the largest replay with a little to spare; decodeReplay() applies the
    // exact limit.
    if (text.size() > Replay::kMaxBytes / 3 * 4 + 4) {
        error = "larger than " + std::to_string(Replay::kMaxBytes >> 20) + " MiB";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!fromBase64url(text, bytes)) {
        error = "not a replay (not base64url text)";
        return false;
    }
    return decodeReplay(bytes, out, error);
}

// Bytes starting with the mark are binary, anything else is tried as text. The two cannot be
// confused, as the text of a replay starts with "UlNS". Trailing line ends and spaces, such as an
// editor adds, are dropped from text only.
bool decodeReplayAny(std::span<const uint8_t> bytes, Replay& out, std::string& error) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) == 0)
        return decodeReplay(bytes, out, error);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return decodeReplayText(text, out, error);
}

// ---- what the game read from the store ----

void SettingsSnapshot::see(std::string_view key) const {
    // Only the first sight of a key counts, so later writes do not alter what the game started
    // with.
    for (const Seen& s : seen_)
        if (s.key == key) return;
    // An absent key is remembered too. Otherwise a later look, after the game wrote it, would take
    // the written value for one that was there at the start.
    const bool present = inner_->hasKey(key);
    seen_.push_back({std::string(key), present, present ? inner_->getInt(key) : 0});
}

bool SettingsSnapshot::hasKey(std::string_view key) const {
    see(key);
    return inner_->hasKey(key);
}

// The fallback is the caller's and is not recorded: a missing key stays marked absent and is left
// out of values().
int32_t SettingsSnapshot::getInt(std::string_view key, int32_t fallback) const {
    see(key);
    return inner_->getInt(key, fallback);
}

// The key is marked as seen before the write reaches the store. In the other order, or without the
// mark, see() would later report the game's own value as a starting one.
void SettingsSnapshot::setInt(std::string_view key, int32_t value) {
    bool known = false;
    for (const Seen& s : seen_) known = known || s.key == key;
    // Written before it was read: what the game reads back is its own.
    if (!known) seen_.push_back({std::string(key), false, 0});
    inner_->setInt(key, value);
}

std::vector<ReplaySetting> SettingsSnapshot::values() const {
    // Lists what was present at first sight, in the order the keys were first used.
    std::vector<ReplaySetting> out;
    for (const Seen& s : seen_)
        if (s.present) out.push_back({s.key, s.value});
    return out;
}

// ---- recording ----

ReplayRecorder::ReplayRecorder() {
    // Starting capacities, not limits; the limits are the Replay constants checked when adding.
    replay_.frames.reserve(1024);
    replay_.events.reserve(16384);
    replay_.levels.reserve(256);
}

// Keeps plain pointers and hands out its own, so the engine and the network must still exist when
// detach() is called, and the recorder must not go away before it. ads may be null.
void ReplayRecorder::attach(Engine& engine, SimulatedAdNetwork* ads) {
    engine_ = &engine;
    ads_ = ads;
    engine.setReplayRecorder(this);
    if (ads) ads->setReplayRecorder(this);
}

void ReplayRecorder::detach() {
    if (engine_) engine_->setReplayRecorder(nullptr);
    if (ads_) ads_->setReplayRecorder(nullptr);
    engine_ = nullptr;
    ads_ = nullptr;
}

// The one way in for events. frames_ counts the frames recorded so far, so it is also the index of
// the frame this event precedes. Reaching the limit sets full_, which stops events, frames and
// level marks for good and leaves the recording an unbroken beginning rather than one with gaps.
void ReplayRecorder::event(ReplayEvent e) {
    if (full_) return;
    if (replay_.events.size() >= Replay::kMaxEvents) {
        full_ = true;
        return;
    }
    e.frame = uint32_t(frames_);
    replay_.events.push_back(e);
}

void ReplayRecorder::network(Reachability reachability) {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Network;
    e.code = uint8_t(reachability);
    event(e);
}

// Call once a frame, after its input has been reported, as input reported later belongs to the
// next frame.
void ReplayRecorder::frame(uint32_t ticks) {
    if (full_) return;
    // The first frame fills the header from the current state, so earlier advertising, network and
    // screen events are dropped as already contained in it. Earlier pointer, back and tap events
    // stay and play ahead of frame 0.
    if (frames_ == 0 && engine_) {
        // What the first frame starts from; what changed before it is in here already.
        replay_.screenWidth = engine_->screenSize().x;
        replay_.screenHeight = engine_->screenSize().y;
        replay_.reachability = uint8_t(engine_->reachability());
        if (ads_) {
            replay_.adFill = ads_->fill();
            replay_.adShowFails = ads_->showFails();
            replay_.adLateReward = ads_->rewardAfterClose();
        }
        // The header holds the world's state as the first frame found it.
        std::erase_if(replay_.events, [](const ReplayEvent& e) {
            return e.kind == ReplayEvent::Kind::Ad || e.kind == ReplayEvent::Kind::Network ||
                   e.kind == ReplayEvent::Kind::Screen;
        });
    }
    // Tested before anything is added, so a frame that would pass a limit is left out whole and
    // the totals stay decodable.
    if (frames_ + 1 > Replay::kMaxFrames || ticks_ + ticks > Replay::kMaxTicks) {
        full_ = true;
        return;
    }
    std::vector<FrameRun>& runs = replay_.frames;
    // Frames of 12000, 12000 and 24000 ticks become the runs {12000, 2} and {24000, 1}.
    if (!runs.empty() && runs.back().ticks == ticks)
        ++runs.back().count;
    else if (runs.size() < Replay::kMaxRuns)
        runs.push_back({ticks, 1});
    else {
        full_ = true;
        return;
    }
    // Counted only once the frame is stored, so frames_ always matches the sum of the runs.
    ++frames_;
    ticks_ += ticks;
}

void ReplayRecorder::pointer(ReplayEvent::Kind kind, Vec2 at) {
    ReplayEvent e;
    e.kind = kind;
    e.x = at.x;
    e.y = at.y;
    event(e);
}

void ReplayRecorder::back() {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Back;
    event(e);
}

// Stores each handler's name once and refers to it by its index, so repeated taps cost no further
// text.
void ReplayRecorder::tap(std::string_view handler) {
    if (full_) return;
    std::vector<std::string>& names = replay_.names;
    auto it = std::find(names.begin(), names.end(), handler);
    if (it == names.end()) {
        // The same limits as in decodeReplay(). A name that cannot be stored ends the recording,
        // since going on without the tap would play back differently.
        if (names.size() >= Replay::kMaxNames || handler.empty() ||
            handler.size() > Replay::kMaxWord) {
            full_ = true;
            return;
        }
        names.emplace_back(handler);
        it = names.end() - 1;
    }
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Tap;
    e.code = uint8_t(it - names.begin());
    event(e);
}

void ReplayRecorder::ad(AdControl control) {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Ad;
    e.code = uint8_t(control);
    event(e);
}

void ReplayRecorder::screen(Vec2 size) {
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Screen;
    e.x = size.x;
    e.y = size.y;
    event(e);
}

void ReplayRecorder::levelStart(uint64_t hash) {
    // Running out of marks does not set full_: playback does not read them, so the recording can
    // go on without more.
    if (full_ || replay_.levels.size() >= Replay::kMaxLevels) return;
    replay_.levels.push_back({uint32_t(frames_), hash});
}

// Returns a copy, so recording may continue. Events after the last frame have no frame to precede
// and decodeReplay() would refuse them, so they are cut; being in frame order, they are all at the
// end.
Replay ReplayRecorder::finish() const {
    Replay r = replay_;
    while (!r.events.empty() && r.events.back().frame >= frames_) r.events.pop_back();
    return r;
}

// Recorded before the tap takes effect, so events its handler causes come after it in the replay.
// Playback taps through here too, so a recorder attached to a replayed run also gets them.
void tapButton(Engine& engine, Button& button, std::string_view handler) {
    if (ReplayRecorder* r = engine.replayRecorder()) r->tap(handler);
    engine.ui().tapButton(button);
}

// ---- playback ----

ReplayPlayer::ReplayPlayer(const Replay& replay) : replay_(&replay), total_(replay.frameCount()) {}

// Call once before the first next(). It applies the screen, network, advertising switches and
// seed, but not the settings, days, language or start score. The player keeps only a pointer to
// the replay, which must outlive it.
void ReplayPlayer::setUp(Engine& engine, SimulatedAdNetwork& ads, HeadlessAppHost& host) const {
    const Replay& r = *replay_;
    engine.setScreenSize({r.screenWidth, r.screenHeight});
    host.setReachability(Reachability(r.reachability));
    ads.setFill(r.adFill);
    ads.setShowFails(r.adShowFails);
    ads.setRewardAfterClose(r.adLateReward);
    engine.random().seed(r.seed);
}

// Applies the events that precede the next frame and returns the ticks that frame should take, or
// 0 at the end. The caller then runs the frame before calling again, as the recorder saw it.
uint32_t ReplayPlayer::next(Engine& engine, SimulatedAdNetwork& ads, HeadlessAppHost& host) {
    if (finished()) return 0;
    const std::vector<ReplayEvent>& events = replay_->events;
    Input& in = engine.input();
    // Events must be in frame order: one with a frame already passed would never match and would
    // hold up all those behind it.
    for (; event_ < events.size() && events[event_].frame == frame_; ++event_) {
        const ReplayEvent& e = events[event_];
        switch (e.kind) {
            case ReplayEvent::Kind::Press:
                in.pointerPress({e.x, e.y});
                break;
            case ReplayEvent::Kind::Move:
                in.pointerMove({e.x, e.y});
                break;
            case ReplayEvent::Kind::Release:
                in.pointerRelease({e.x, e.y});
                break;
            case ReplayEvent::Kind::Back:
                in.pressBackKey();
                break;
            case ReplayEvent::Kind::Tap:
                // The button is looked up by name at the moment of the tap. If none is reachable
                // under it, the tap is skipped and playback goes on.
                if (e.code < replay_->names.size())
                    if (Button* b = engine.ui().findReachableButton(replay_->names[e.code]))
                        tapButton(engine, *b, replay_->names[e.code]);
                break;
            case ReplayEvent::Kind::Ad:
                switch (AdControl(e.code)) {
                    case AdControl::FillOff:
                    case AdControl::FillOn:
                        ads.setFill(AdControl(e.code) == AdControl::FillOn);
                        break;
                    case AdControl::ShowFailOff:
                    case AdControl::ShowFailOn:
                        ads.setShowFails(AdControl(e.code) == AdControl::ShowFailOn);
                        break;
                    case AdControl::LateRewardOff:
                    case AdControl::LateRewardOn:
                        ads.setRewardAfterClose(AdControl(e.code) == AdControl::LateRewardOn);
                        break;
                    case AdControl::Reward:
                        ads.earnReward();
                        break;
                    case AdControl::Close:
                        ads.closeShown();
                        break;
                }
                break;
            case ReplayEvent::Kind::Network:
                host.setReachability(Reachability(e.code));
                break;
            case ReplayEvent::Kind::Screen:
                engine.setScreenSize({e.x, e.y});
                break;
        }
    }
    const FrameRun& run = replay_->frames[run_];
    // For a run of 3, inRun_ goes 1, 2, and at 3 moves to the next run and starts again at 0. The
    // reference taken above still names the old run, whose ticks are returned.
    if (++inRun_ >= run.count) {
        ++run_;
        inRun_ = 0;
    }
    ++frame_;
    return run.ticks;
}

}  // namespace platform
