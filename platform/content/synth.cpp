#include "platform/content/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <tuple>
#include <vector>

namespace platform {

namespace {

using Range = DataNode::Range;

constexpr float kTwoPi = 6.28318530717958647692f;
// Longest clip a recipe may make: beyond this it is a typo (a tempo of 3, a length of 600).
constexpr double kMaxClipSeconds = 120;
constexpr size_t kMaxLayers = 20000;
constexpr double kMaxNoteSeconds = 3000;
// Control values (pitch, envelope, filter) are worked out once per block and held or
// interpolated inside it: cheap, and 0.7 ms steps are inaudible.
constexpr size_t kBlock = 32;

// 0, 1, 2, ... as floats: converting a 64-bit index to float per sample is slow.
struct Ramp {
    float v[kBlock];
    constexpr Ramp() : v() {
        for (size_t i = 0; i < kBlock; ++i) v[i] = static_cast<float>(i);
    }
};
constexpr Ramp kRamp;

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class FilterType { None, Lowpass, Highpass, Bandpass };

struct Envelope {
    float attack = 0.002f, decay = 0, sustain = 1, release = 0.05f;
};
struct Filter {
    FilterType type = FilterType::None;
    int poles = 2;
    float cutoff = 1000, cutoffTo = 0;  // 0: no sweep
    float resonance = 0.707f;
};
struct Vibrato {
    float rate = 0, depth = 0, delay = 0;
};
struct Fm {
    float ratio = 1, index = 0, indexTo = -1;  // negative: no change
};

struct Layer {
    Wave wave = Wave::Sine;
    float freq = 440;
    float glideRatio = 1;  // pitch reached after the glide, over the starting pitch
    float glide = -1;      // seconds; negative: over the duration
    float transpose = 0;   // semitones
    float start = 0, duration = 0.1f, volume = 1, width = 0.5f;
    bool fixedDuration = false;  // an instrument layer with its own duration ignores the gate
    Envelope env;
    Filter filter;
    Vibrato vibrato;
    Fm fm;
    uint32_t seed = 1;
    size_t layerIndex = 0;  // which note of the recipe, or layer of which track, for the seed
};

struct Echo {
    float delay = 0, feedback = 0, mix = 0;
};

// ---- oscillators ----

// sin(2 pi p) for a phase p in turns (|p| < 64), within 3e-5: folded to a quarter turn, then
// a polynomial. No table, no branch, no library call.
[[gnu::always_inline]] inline float sineTurn(float p) {
    const float q = p + 64.5f;
    const float x = q - static_cast<float>(static_cast<int>(q)) - 0.5f;  // [-0.5, 0.5)
    float a = std::fabs(x);
    a = a < 0.5f - a ? a : 0.5f - a;
    const float t = kTwoPi * a;
    const float t2 = t * t;
    const float s =
        t * (1 + t2 * (-1.0f / 6 + t2 * (1.0f / 120 + t2 * (-1.0f / 5040 + t2 * (1.0f / 362880)))));
    return std::copysign(s, x);
}

float wrap01(float p) {
    p -= static_cast<float>(static_cast<int>(p));
    return p < 0 ? p + 1 : p;
}

// Band-limited step correction, so saws and squares do not alias into a hiss.
float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Decay and release: exponential-looking, reaching exactly 0 at the end.
float fall(float y) {
    static const float kNorm = 1.0f / (std::exp(4.6f) - 1.0f);
    return (std::exp(4.6f * y) - 1.0f) * kNorm;
}

float envelopeAt(const Envelope& e, float gate, float t) {
    auto held = [&](float u) {
        if (u < e.attack) return u / e.attack;
        u -= e.attack;
        if (u < e.decay) return e.sustain + (1 - e.sustain) * fall(1 - u / e.decay);
        return e.sustain;
    };
    if (t <= gate) return held(t);
    if (e.release <= 0) return 0.0f;
    float x = (t - gate) / e.release;
    return x >= 1 ? 0.0f : held(gate) * fall(1 - x);
}

// Renders one note at volume 1 from its start into `dst`; returns the samples it lasts.
size_t renderNote(const Layer& L, int rate, std::vector<float>& dst) {
    const float sr = static_cast<float>(rate);
    const float nyquistSafe = 0.45f * sr;
    const float base = L.freq * std::exp2(L.transpose / 12.0f);
    const float gate = L.duration;
    const float total = gate + L.env.release;
    const size_t count = static_cast<size_t>(total * sr) + 1;
    const float glideTime = L.glide >= 0 ? L.glide : gate;
    if (dst.size() < count) dst.resize(count);

    float phase = 0, modPhase = 0;
    float ic1 = 0, ic2 = 0, pole = 0;  // filter state
    uint32_t noise = L.seed ? L.seed : 1;
    float envFrom = envelopeAt(L.env, gate, 0);
    for (size_t b = 0; b < count; b += kBlock) {
        const size_t n = std::min(kBlock, count - b);
        const float tEnd = static_cast<float>(b + n) / sr;
        const float tMid = (static_cast<float>(b) + 0.5f * static_cast<float>(n)) / sr;
        const float envTo = envelopeAt(L.env, gate, tEnd);
        const float life = total > 0 ? std::min(tMid / total, 1.0f) : 1.0f;

        float f = base;
        if (L.glideRatio != 1) {
            float x = glideTime > 0 ? std::min(tMid / glideTime, 1.0f) : 1.0f;
            f *= std::pow(L.glideRatio, x);
        }
        if (L.vibrato.depth > 0 && tMid > L.vibrato.delay) {
            float since = tMid - L.vibrato.delay;
            float fadeIn = std::min(since / 0.15f, 1.0f);
            f *= std::exp2(L.vibrato.depth / 1200.0f * fadeIn *
                           std::sin(kTwoPi * L.vibrato.rate * since));
        }
        if (!(f > 0)) f = 0;  // also NaN, from absurd but accepted values
        const float inc = std::min(f / sr, 0.5f);
        const float modInc = std::min(f * L.fm.ratio / sr, 0.5f);
        const float index =
            (L.fm.indexTo >= 0 ? L.fm.index + (L.fm.indexTo - L.fm.index) * life : L.fm.index) /
            kTwoPi;

        // Filter coefficients for the block.
        float a1 = 0, a2 = 0, a3 = 0, k = 0, onePole = 0;
        if (L.filter.type != FilterType::None) {
            float fc = L.filter.cutoff;
            if (L.filter.cutoffTo > 0) fc *= std::pow(L.filter.cutoffTo / L.filter.cutoff, life);
            fc = std::clamp(fc, 10.0f, nyquistSafe);
            if (L.filter.poles == 1) {
                onePole = 1 - std::exp(-kTwoPi * fc / sr);
            } else {
                // Zero-delay-feedback state-variable filter: stays stable while swept.
                float g = std::tan(kTwoPi * 0.5f * fc / sr);
                k = 1.0f / L.filter.resonance;
                a1 = 1.0f / (1.0f + g * (g + k));
                a2 = g * a1;
                a3 = g * a2;
            }
        }

        // Past the attack the envelope only falls: once it is 0 the note is over.
        if (envFrom == 0 && envTo == 0 && tEnd > L.env.attack) return b;

        // Oscillator, filter, then envelope: each a tight loop over the block.
        float block[kBlock];
        // Phases from the block's start, not accumulated: no chain from sample to sample.
        // A sine takes any phase; the other shapes want it in [0, 1).
        if (index != 0) {
            for (size_t i = 0; i < n; ++i) {
                const float fi = kRamp.v[i];
                block[i] = phase + fi * inc + index * sineTurn(modPhase + fi * modInc);
            }
        } else {
            for (size_t i = 0; i < n; ++i) block[i] = phase + kRamp.v[i] * inc;
        }
        if (L.wave != Wave::Sine && L.wave != Wave::Noise)
            for (size_t i = 0; i < n; ++i) block[i] = wrap01(block[i]);
        phase = wrap01(phase + static_cast<float>(n) * inc);
        modPhase = wrap01(modPhase + static_cast<float>(n) * modInc);
        switch (L.wave) {
            case Wave::Sine:
                for (size_t i = 0; i < n; ++i) block[i] = sineTurn(block[i]);
                break;
            case Wave::Triangle:
                for (size_t i = 0; i < n; ++i) block[i] = 1 - 4 * std::fabs(block[i] - 0.5f);
                break;
            case Wave::Square:
                for (size_t i = 0; i < n; ++i) {
                    float p = block[i];
                    block[i] = (p < L.width ? 1.0f : -1.0f) + polyBlep(p, inc) -
                               polyBlep(wrap01(p + 1 - L.width), inc);
                }
                break;
            case Wave::Saw:
                for (size_t i = 0; i < n; ++i)
                    block[i] = 2 * block[i] - 1 - polyBlep(block[i], inc);
                break;
            case Wave::Noise:
                for (size_t i = 0; i < n; ++i) {
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    block[i] =
                        static_cast<float>(static_cast<int32_t>(noise)) * (1.0f / 2147483648.0f);
                }
                break;
        }
        if (L.filter.type != FilterType::None) {
            if (L.filter.poles == 1) {
                const bool low = L.filter.type == FilterType::Lowpass;
                for (size_t i = 0; i < n; ++i) {
                    pole += onePole * (block[i] - pole);
                    block[i] = low ? pole : block[i] - pole;
                }
            } else {
                // Low, band and high pass outputs mixed by weights: no branch per sample. The
                // band pass is scaled to pass its centre at full level whatever the resonance.
                const float wl = L.filter.type == FilterType::Lowpass ? 1.0f : 0.0f;
                const float wb = L.filter.type == FilterType::Bandpass ? k : 0.0f;
                const float wh = L.filter.type == FilterType::Highpass ? 1.0f : 0.0f;
                for (size_t i = 0; i < n; ++i) {
                    float x = block[i];
                    float v3 = x - ic2;
                    float v1 = a1 * ic1 + a2 * v3;
                    float v2 = ic2 + a2 * ic1 + a3 * v3;
                    ic1 = 2 * v1 - ic1;
                    ic2 = 2 * v2 - ic2;
                    block[i] = wl * v2 + wb * v1 + wh * (x - k * v1 - v2);
                }
            }
        }
        const float step = (envTo - envFrom) / static_cast<float>(n);
        float* out = dst.data() + b;
        for (size_t i = 0; i < n; ++i) out[i] = block[i] * (envFrom + kRamp.v[i] * step);
        envFrom = envTo;
    }
    return count;
}

// Adds a rendered note into the clip at `at`; a loop wraps what runs past its end.
void mixNote(std::vector<float>& out, const float* src, size_t count, size_t at, float gain,
             bool loop) {
    const size_t len = out.size();
    if (loop) {
        at %= len;
    } else if (at >= len) {
        return;
    }
    while (count > 0) {
        const size_t run = std::min(count, len - at);
        float* dst = out.data() + at;
        for (size_t i = 0; i < run; ++i) dst[i] += src[i] * gain;
        if (!loop) return;
        src += run;
        count -= run;
        at = 0;
    }
}

// Everything that shapes a note's sound: notes equal in these differ only in start and volume.
auto soundOf(const Layer& L) {
    return std::make_tuple(L.wave, L.freq, L.glideRatio, L.glide, L.transpose, L.duration, L.width,
                           L.env.attack, L.env.decay, L.env.sustain, L.env.release, L.filter.type,
                           L.filter.poles, L.filter.cutoff, L.filter.cutoffTo, L.filter.resonance,
                           L.vibrato.rate, L.vibrato.depth, L.vibrato.delay, L.fm.ratio, L.fm.index,
                           L.fm.indexTo, L.seed);
}

// Music repeats itself: each distinct note is rendered once and mixed in at every start.
void renderNotes(const std::vector<Layer>& layers, int rate, bool loop, std::vector<float>& out) {
    std::vector<size_t> order(layers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return soundOf(layers[a]) < soundOf(layers[b]); });
    std::vector<float> note;
    size_t count = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const Layer& L = layers[order[k]];
        if (k == 0 || soundOf(layers[order[k - 1]]) != soundOf(L))
            count = renderNote(L, rate, note);
        const size_t at = static_cast<size_t>(std::lround(L.start * static_cast<float>(rate)));
        mixNote(out, note.data(), count, at, L.volume, loop);
    }
}

// Feedback echo on the mix. A loop runs it twice round so its repeats wrap in steady state.
void applyEcho(std::vector<float>& samples, const Echo& echo, int rate, bool loop) {
    const size_t len = samples.size();
    const size_t d = static_cast<size_t>(std::lround(echo.delay * static_cast<float>(rate)));
    if (d == 0 || d >= len || echo.mix <= 0) return;
    std::vector<float> wet(len, 0.0f);
    for (int pass = 0; pass < (loop ? 2 : 1); ++pass) {
        for (size_t i = 0; i < len; ++i) {
            if (i < d && !loop) continue;
            size_t from = i >= d ? i - d : i + len - d;
            wet[i] = samples[from] + echo.feedback * wet[from];
        }
    }
    for (size_t i = 0; i < len; ++i) samples[i] += echo.mix * wet[i];
}

// ---- reading recipes ----

uint32_t hashName(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

bool readNoteName(const DataNode& n, float& out) {
    if (!n.json()->is_string()) {
        n.issues().error(n.path(), "expected a note name like \"C5\"");
        return false;
    }
    auto name = n.json()->get<std::string>();
    auto f = noteFrequency(name);
    if (!f) {
        n.issues().error(n.path(), "\"" + name + "\" is not a note name like \"C5\" or \"F#4\"");
        return false;
    }
    out = *f;
    return true;
}

void readEnvelope(const DataNode& n, Envelope& e) {
    if (!n.expectObject()) return;
    n.allowKeys({"attack", "decay", "sustain", "release"});
    n.read("attack", e.attack, Range{0, 10});
    n.read("decay", e.decay, Range{0, 10});
    n.read("sustain", e.sustain, Range{0, 1});
    n.read("release", e.release, Range{0, 10});
    e.attack = std::clamp(e.attack, 0.0f, 10.0f);
    e.decay = std::clamp(e.decay, 0.0f, 10.0f);
    e.sustain = std::clamp(e.sustain, 0.0f, 1.0f);
    e.release = std::clamp(e.release, 0.0f, 10.0f);
}

void readFilter(const DataNode& n, Filter& f) {
    if (!n.expectObject()) return;
    n.allowKeys({"type", "cutoff", "cutoffTo", "resonance", "poles"});
    int32_t type = static_cast<int32_t>(FilterType::Lowpass);
    n.readEnum("type", type,
               {{"lowpass", static_cast<int32_t>(FilterType::Lowpass)},
                {"highpass", static_cast<int32_t>(FilterType::Highpass)},
                {"bandpass", static_cast<int32_t>(FilterType::Bandpass)}});
    f.type = static_cast<FilterType>(type);
    if (n.read("cutoff", f.cutoff, Range{10, 20000}) && f.cutoff <= 0)
        n.issues().error(n.child("cutoff").path(), "must be above 0");
    if (n.read("cutoffTo", f.cutoffTo, Range{10, 20000}) && f.cutoffTo <= 0)
        n.issues().error(n.child("cutoffTo").path(), "must be above 0");
    n.read("resonance", f.resonance, Range{0.5, 20});
    if (n.read("poles", f.poles) && f.poles != 1 && f.poles != 2)
        n.issues().error(n.child("poles").path(), "expected 1 or 2");
    if (f.poles == 1 && f.type == FilterType::Bandpass)
        n.issues().error(n.child("type").path(), "a one-pole filter has no band pass");
    f.cutoff = std::max(f.cutoff, 1.0f);
    f.resonance = std::clamp(f.resonance, 0.1f, 50.0f);
}

void readVibrato(const DataNode& n, Vibrato& v) {
    if (!n.expectObject()) return;
    n.allowKeys({"rate", "depth", "delay"});
    n.read("rate", v.rate, Range{0, 20});
    n.read("depth", v.depth, Range{0, 1200});
    n.read("delay", v.delay, Range{0, 10});
    v.rate = std::clamp(v.rate, 0.0f, 1000.0f);
    v.depth = std::clamp(v.depth, 0.0f, 4800.0f);
}

void readFm(const DataNode& n, Fm& f) {
    if (!n.expectObject()) return;
    n.allowKeys({"ratio", "index", "indexTo"});
    n.read("ratio", f.ratio, Range{0.1, 16});
    n.read("index", f.index, Range{0, 20});
    if (n.read("indexTo", f.indexTo, Range{0, 20})) f.indexTo = std::clamp(f.indexTo, 0.0f, 100.0f);
    f.ratio = std::clamp(f.ratio, 0.0f, 64.0f);
    f.index = std::clamp(f.index, 0.0f, 100.0f);
}

bool readPositive(const DataNode& n, std::string_view key, float& out, Range range) {
    float v = 0;
    if (!n.read(key, v, range)) return false;
    if (v <= 0) {
        n.issues().error(n.child(key).path(), "must be above 0");
        return false;
    }
    out = v;
    return true;
}

// A note of a recipe, or (instrument) a layer of a track's instrument, which has no start.
// Chord pitches go to `pitches`; without a pitch it stays empty.
void readLayer(const DataNode& n, Layer& L, std::vector<float>& pitches, bool instrument) {
    pitches.clear();
    if (!n.json()) {
        n.issues().error(n.path(), "is missing");
        return;
    }
    if (!n.expectObject()) return;
    if (instrument)
        n.allowKeys({"wave", "freq", "note", "to", "toNote", "bend", "glide", "transpose",
                     "duration", "volume", "width", "envelope", "filter", "vibrato", "fm"});
    else
        n.allowKeys({"wave", "freq", "note", "to", "toNote", "bend", "glide", "transpose", "start",
                     "duration", "volume", "width", "envelope", "filter", "vibrato", "fm"});
    int32_t wave = static_cast<int32_t>(Wave::Sine);
    n.readEnum("wave", wave,
               {{"sine", static_cast<int32_t>(Wave::Sine)},
                {"triangle", static_cast<int32_t>(Wave::Triangle)},
                {"square", static_cast<int32_t>(Wave::Square)},
                {"saw", static_cast<int32_t>(Wave::Saw)},
                {"noise", static_cast<int32_t>(Wave::Noise)}});
    L.wave = static_cast<Wave>(wave);

    if (n.has("freq") && n.has("note")) {
        n.issues().error(n.path(), "has both \"freq\" and \"note\"; give one");
    } else if (n.has("freq")) {
        float f = 0;
        if (readPositive(n, "freq", f, Range{20, 20000})) pitches.push_back(f);
    } else if (n.has("note")) {
        DataNode note = n.child("note");
        float f = 0;
        if (note.isArray()) {
            if (note.size() == 0) n.issues().error(note.path(), "is an empty chord");
            for (size_t i = 0; i < note.size(); ++i)
                if (readNoteName(note.at(i), f)) pitches.push_back(f);
        } else if (readNoteName(note, f)) {
            pitches.push_back(f);
        }
    }
    if (!pitches.empty()) L.freq = pitches[0];

    int targets = int(n.has("to")) + int(n.has("toNote")) + int(n.has("bend"));
    float target = 0;
    if (targets > 1) {
        n.issues().error(n.path(), "give one of \"to\", \"toNote\" and \"bend\"");
    } else if (n.has("to")) {
        if (readPositive(n, "to", target, Range{20, 20000})) L.glideRatio = target / L.freq;
    } else if (n.has("toNote")) {
        if (readNoteName(n.child("toNote"), target)) L.glideRatio = target / L.freq;
    } else if (n.read("bend", target, Range{-48, 48})) {
        L.glideRatio = std::exp2(std::clamp(target, -96.0f, 96.0f) / 12.0f);
    }
    if (n.read("glide", L.glide, Range{0, 30})) L.glide = std::max(L.glide, 0.0f);
    n.read("transpose", L.transpose, Range{-48, 48});
    if (!instrument) n.read("start", L.start, Range{0, 60});
    L.fixedDuration = n.read("duration", L.duration, Range{0, 30});
    n.read("volume", L.volume, Range{0, 2});
    n.read("width", L.width, Range{0.05, 0.95});
    if (n.has("envelope")) readEnvelope(n.child("envelope"), L.env);
    if (n.has("filter")) readFilter(n.child("filter"), L.filter);
    if (n.has("vibrato")) readVibrato(n.child("vibrato"), L.vibrato);
    if (n.has("fm")) readFm(n.child("fm"), L.fm);

    // Whatever was written, render something finite.
    L.transpose = std::clamp(L.transpose, -96.0f, 96.0f);
    L.start = std::clamp(L.start, 0.0f, static_cast<float>(kMaxClipSeconds));
    L.duration = std::clamp(L.duration, 0.0f, static_cast<float>(kMaxClipSeconds));
    L.volume = std::clamp(L.volume, 0.0f, 100.0f);
    L.width = std::clamp(L.width, 0.01f, 0.99f);
}

struct Recipe {
    int rate = 44100;
    float peak = -1;   // dBFS
    float length = 0;  // 0: worked out from the notes
    bool loop = false;
    Echo echo;
    std::vector<Layer> layers;
    bool hasSequence = false;
    double sequenceSeconds = 0;
};

void readSequence(const DataNode& n, Recipe& r) {
    float tempo = 120;
    int32_t beatsPerBar = 4, bars = 0;
    readPositive(n, "tempo", tempo, Range{30, 300});
    if (n.read("beatsPerBar", beatsPerBar, Range{1, 16}) && beatsPerBar < 1) {
        n.issues().error(n.child("beatsPerBar").path(), "must be at least 1");
        beatsPerBar = 4;
    }
    bool hasBars = n.read("bars", bars, Range{1, 64});
    if (hasBars && bars < 1) {
        n.issues().error(n.child("bars").path(), "must be at least 1");
        hasBars = false;
    }
    tempo = std::max(tempo, 1.0f);
    const double beat = 60.0 / tempo;
    const double barBeats = beatsPerBar;
    const double endBeats = hasBars ? bars * barBeats : 0;

    DataNode tracks = n.child("tracks");
    if (!tracks.expectArray()) return;
    const size_t firstLayer = r.layers.size();
    double longest = 0;
    std::vector<float> pitches;
    for (size_t t = 0; t < tracks.size(); ++t) {
        DataNode track = tracks.at(t);
        if (!track.expectObject()) continue;
        track.allowKeys({"name", "instrument", "step", "volume", "gate", "notes"});
        std::string name;
        track.read("name", name);
        float step = 1, volume = 1, gate = 1;
        if (track.has("step") && !readPositive(track, "step", step, Range{0.0625, 16})) continue;
        track.read("volume", volume, Range{0, 2});
        track.read("gate", gate, Range{0.05, 1});
        volume = std::clamp(volume, 0.0f, 100.0f);
        gate = std::clamp(gate, 0.01f, 16.0f);

        std::vector<Layer> voice;
        DataNode instrument = track.child("instrument");
        auto readVoiceLayer = [&](const DataNode& ln) {
            Layer L;
            readLayer(ln, L, pitches, true);
            L.layerIndex = kMaxLayers + t * 256 + voice.size();
            if (pitches.size() > 1)
                ln.issues().error(ln.child("note").path(),
                                  "an instrument layer plays one pitch; chords go in the notes");
            voice.push_back(L);
        };
        if (instrument.isArray()) {
            if (instrument.size() == 0) track.issues().error(instrument.path(), "has no layers");
            for (size_t i = 0; i < instrument.size(); ++i) readVoiceLayer(instrument.at(i));
        } else {
            readVoiceLayer(instrument);
        }

        DataNode notesNode = track.child("notes");
        std::string text;
        if (!notesNode.json()) {
            track.issues().error(notesNode.path(), "is missing");
            continue;
        }
        if (!notesNode.get(text)) continue;

        std::istringstream in(text);
        std::string token;
        int tokenNo = 0;
        double pos = 0;  // beats
        size_t heldFrom = 0, heldCount = 0;
        double heldBeats = 0;
        auto finishHeld = [&] {
            for (size_t k = heldFrom; k < heldFrom + heldCount; ++k)
                if (!r.layers[k].fixedDuration)
                    r.layers[k].duration = static_cast<float>(heldBeats * beat * gate);
            heldCount = 0;
        };
        auto tokenName = [&] { return "token " + std::to_string(tokenNo) + " \"" + token + "\""; };
        while (in >> token) {
            ++tokenNo;
            if (token == "|") {
                double inBar = std::fmod(pos, barBeats);
                if (inBar > 1e-6 && barBeats - inBar > 1e-6) {
                    std::ostringstream m;
                    m << tokenName() << ": the bar line falls " << inBar << " beats into a bar";
                    track.issues().warning(notesNode.path(), m.str());
                }
                continue;
            }
            if (token == "-") {
                if (heldCount)
                    heldBeats += step;
                else
                    track.issues().warning(notesNode.path(), tokenName() + " holds no note");
                pos += step;
                continue;
            }
            finishHeld();
            if (token == ".") {
                pos += step;
                continue;
            }
            const bool hit = token == "x" || token == "X";
            pitches.clear();
            bool valid = true;
            if (!hit) {
                size_t from = 0;
                while (valid) {
                    size_t plus = token.find('+', from);
                    auto f = noteFrequency(std::string_view(token).substr(
                        from, plus == std::string::npos ? std::string::npos : plus - from));
                    if (f)
                        pitches.push_back(*f);
                    else
                        valid = false;
                    if (plus == std::string::npos) break;
                    from = plus + 1;
                }
            }
            if (!valid) {
                track.issues().error(notesNode.path(),
                                     tokenName() +
                                         " is not a note, a chord (\"C4+E4\"), \"x\", \"X\", "
                                         "\"-\", \".\" or \"|\"");
                pos += step;
                continue;
            }
            heldFrom = r.layers.size();
            heldBeats = step;
            const float start = static_cast<float>(pos * beat);
            if (hit) {
                const float accent = token == "X" ? 1.0f : 0.6f;
                for (Layer L : voice) {
                    L.start = start;
                    L.volume *= volume * accent;
                    r.layers.push_back(L);
                }
            } else {
                for (float f : pitches)
                    for (Layer L : voice) {
                        L.freq = f;
                        L.start = start;
                        L.volume *= volume;
                        r.layers.push_back(L);
                    }
            }
            heldCount = r.layers.size() - heldFrom;
            pos += step;
            if (r.layers.size() > kMaxLayers) {
                n.issues().error(n.path(),
                                 "has more than " + std::to_string(kMaxLayers) + " notes");
                return;
            }
        }
        finishHeld();
        if (hasBars && pos > endBeats + 1e-6) {
            std::ostringstream m;
            m << "runs " << pos - endBeats << " beats past the last bar; those notes are cut";
            track.issues().warning(notesNode.path(), m.str());
        }
        longest = std::max(longest, pos);
    }
    const double totalBeats = hasBars ? endBeats : std::ceil(longest / barBeats - 1e-9) * barBeats;
    r.hasSequence = true;
    r.sequenceSeconds = totalBeats * beat;
    // Notes past the last bar would wrap into the loop's start or stretch a sound: cut them.
    const double end = r.sequenceSeconds - 1e-6;
    auto cut = std::remove_if(r.layers.begin() + static_cast<std::ptrdiff_t>(firstLayer),
                              r.layers.end(), [&](const Layer& L) { return L.start >= end; });
    r.layers.erase(cut, r.layers.end());
}

bool readRecipe(const DataNode& n, Recipe& r) {
    const size_t errorsBefore = n.issues().errors.size();
    if (!n.expectObject()) return false;
    n.allowKeys({"rate", "peak", "length", "loop", "echo", "notes", "tempo", "beatsPerBar", "bars",
                 "tracks"});
    int32_t rate = r.rate;
    if (n.read("rate", rate)) {
        if (rate == 44100 || rate == 22050)
            r.rate = rate;
        else
            n.issues().error(n.child("rate").path(), "expected 44100 or 22050");
    }
    n.read("peak", r.peak, Range{-30, 0});
    r.peak = std::clamp(r.peak, -100.0f, 0.0f);
    if (n.has("length")) readPositive(n, "length", r.length, Range{0.01, 60});
    n.read("loop", r.loop);
    if (n.has("echo")) {
        DataNode e = n.child("echo");
        if (e.expectObject()) {
            e.allowKeys({"delay", "feedback", "mix"});
            e.read("delay", r.echo.delay, Range{0.01, 2});
            e.read("feedback", r.echo.feedback, Range{0, 0.9});
            e.read("mix", r.echo.mix, Range{0, 1});
            r.echo.delay = std::clamp(r.echo.delay, 0.0f, 10.0f);
            r.echo.feedback = std::clamp(r.echo.feedback, 0.0f, 0.95f);
            r.echo.mix = std::clamp(r.echo.mix, 0.0f, 4.0f);
        }
    }

    DataNode notes = n.child("notes");
    std::vector<float> pitches;
    if (notes.expectArray()) {
        if (notes.size() > kMaxLayers) {
            n.issues().error(notes.path(),
                             "has more than " + std::to_string(kMaxLayers) + " notes");
            return false;
        }
        for (size_t i = 0; i < notes.size(); ++i) {
            Layer L;
            readLayer(notes.at(i), L, pitches, false);
            L.layerIndex = i;
            if (pitches.empty()) r.layers.push_back(L);
            for (float f : pitches) {
                L.freq = f;
                r.layers.push_back(L);
            }
        }
    }
    if (r.layers.size() > kMaxLayers) {
        n.issues().error(notes.path(), "has more than " + std::to_string(kMaxLayers) +
                                           " notes, counting those of chords");
        return false;
    }
    if (n.has("tracks"))
        readSequence(n, r);
    else if (!n.has("notes"))
        n.issues().error(n.path(), "needs \"notes\" or \"tracks\"");
    return n.issues().errors.size() == errorsBefore;
}

// How long the repeats of an echo take to fall below -60 dB.
double echoTail(const Echo& e) {
    if (e.delay <= 0 || e.mix <= 0) return 0;
    double repeats = e.feedback > 0 ? std::ceil(std::log(0.001) / std::log(e.feedback)) : 1;
    return std::min(e.delay * repeats, 10.0);
}
}  // namespace

std::optional<float> noteFrequency(std::string_view name) {
    if (name.size() < 2) return std::nullopt;
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = name[0];
    if (letter >= 'a' && letter <= 'g') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    bool negative = i < name.size() && name[i] == '-';
    if (negative) ++i;
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
    int octave = (name[i] - '0') * (negative ? -1 : 1);
    if (octave > 9 || octave < -1) return std::nullopt;
    int midi = (octave + 1) * 12 + semitone;
    return 440.0f * std::exp2(static_cast<float>(midi - 69) / 12.0f);
}

std::optional<AudioClip> synthesizeClip(const std::string& name, const nlohmann::json& recipe,
                                        DataIssues& issues, const std::string& where) {
    DataNode n(&recipe, where, &issues);
    Recipe r;
    if (!readRecipe(n, r)) return std::nullopt;
    if (r.layers.empty()) {
        issues.error(where, "has no notes");
        return std::nullopt;
    }
    // Noise differs from clip to clip, and from layer to layer of one note.
    const uint32_t h = hashName(name);
    for (size_t i = 0; i < r.layers.size(); ++i)
        r.layers[i].seed =
            (h ^ (static_cast<uint32_t>(r.layers[i].layerIndex + 1) * 0x9E3779B9u)) | 1u;

    double seconds = r.length;
    if (seconds <= 0) {
        if (r.loop && !r.hasSequence) {
            issues.error(where, "a loop needs a \"length\" or tracks");
            return std::nullopt;
        }
        seconds = r.sequenceSeconds;
        if (!r.loop) {
            for (const Layer& L : r.layers)
                seconds = std::max(seconds, double(L.start) + L.duration + L.env.release);
            seconds += echoTail(r.echo);
        }
    }
    if (seconds > kMaxClipSeconds) {
        std::ostringstream m;
        m << "would last " << seconds << " s; a clip lasts at most " << kMaxClipSeconds << " s";
        issues.error(where, m.str());
        return std::nullopt;
    }
    // Start-up must stay quick: a typo like a duration of 100 on every note is refused.
    double noteSeconds = 0;
    for (const Layer& L : r.layers) noteSeconds += double(L.duration) + L.env.release;
    if (noteSeconds > kMaxNoteSeconds) {
        std::ostringstream m;
        m << "has " << noteSeconds << " s of notes in all; at most " << kMaxNoteSeconds;
        issues.error(where, m.str());
        return std::nullopt;
    }
    const size_t len = static_cast<size_t>(std::lround(seconds * r.rate));
    if (len == 0) {
        issues.error(where, "has no length");
        return std::nullopt;
    }

    std::vector<float> samples(len, 0.0f);
    renderNotes(r.layers, r.rate, r.loop, samples);
    applyEcho(samples, r.echo, r.rate, r.loop);

    if (!r.loop) {
        // Short fades so a clip cut mid-wave does not click.
        const size_t in = std::min(len / 4, static_cast<size_t>(r.rate / 1000));
        const size_t out = std::min(len / 4, static_cast<size_t>(r.rate / 100));
        for (size_t i = 0; i < in; ++i) samples[i] *= static_cast<float>(i) / in;
        for (size_t i = 0; i < out; ++i) samples[len - 1 - i] *= static_cast<float>(i) / out;
    }
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    if (!std::isfinite(peak)) {
        issues.error(where, "did not render to finite samples");
        return std::nullopt;
    }
    if (peak < 1e-9f) {
        issues.warning(where, "is silent");
    } else {
        const float gain = std::pow(10.0f, r.peak / 20.0f) / peak;
        for (float& s : samples) s *= gain;
    }
    return AudioClip::fromSamples(name, r.rate, 1, std::move(samples));
}

bool synthesizeClips(const nlohmann::json& clipsSection, Assets& assets, DataIssues& issues,
                     const std::string& where) {
    if (!clipsSection.is_object()) {
        issues.error(where, "expected an object");
        return false;
    }
    bool ok = true;
    for (auto it = clipsSection.begin(); it != clipsSection.end(); ++it) {
        auto clip = synthesizeClip(it.key(), it.value(), issues, where + "." + it.key());
        if (clip)
            assets.add<AudioClip>(it.key(), std::move(*clip));
        else
            ok = false;
    }
    return ok;
}

}  // namespace platform
