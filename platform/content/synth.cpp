#include "platform/content/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/content/clip_recipe.h"

namespace platform {

namespace {

using namespace clip_recipe;

constexpr float kTwoPi = 2 * kPi;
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

// FNV-1a: each clip's noise differs, and stays the same from run to run.
uint32_t hashName(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// How long the repeats of an echo take to fall below -60 dB.
double echoTail(const Echo& e) {
    if (e.delay <= 0 || e.mix <= 0) return 0;
    double repeats = e.feedback > 0 ? std::ceil(std::log(0.001) / std::log(e.feedback)) : 1;
    return std::min(e.delay * repeats, 10.0);
}

// A recipe read and checked, with the number of samples it makes: every fault that shows
// before the samples are made.
struct Prepared {
    Recipe r;
    size_t len = 0;
};

std::optional<Prepared> prepareClip(const std::string& name, const nlohmann::json& recipe,
                                    DataIssues& issues, const std::string& where) {
    DataNode n(&recipe, where, &issues);
    Prepared p;
    Recipe& r = p.r;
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
        issues.error(where, "would last " + formatNumber(seconds) + " s; a clip lasts at most " +
                                formatNumber(kMaxClipSeconds) + " s");
        return std::nullopt;
    }
    // Start-up must stay quick: a typo like a duration of 100 on every note is refused.
    double noteSeconds = 0;
    for (const Layer& L : r.layers) noteSeconds += double(L.duration) + L.env.release;
    if (noteSeconds > kMaxNoteSeconds) {
        issues.error(where, "has " + formatNumber(noteSeconds) + " s of notes in all; at most " +
                                formatNumber(kMaxNoteSeconds));
        return std::nullopt;
    }
    const size_t len = static_cast<size_t>(std::lround(seconds * r.rate));
    if (len == 0) {
        issues.error(where, "has no length");
        return std::nullopt;
    }
    p.len = len;
    return p;
}

}  // namespace

std::optional<AudioClip> synthesizeClip(const std::string& name, const nlohmann::json& recipe,
                                        DataIssues& issues, const std::string& where) {
    auto prepared = prepareClip(name, recipe, issues, where);
    if (!prepared) return std::nullopt;
    Recipe& r = prepared->r;
    const size_t len = prepared->len;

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

bool checkClips(const nlohmann::json& clipsSection, DataIssues& issues,
                std::vector<std::string>& made, const std::string& where) {
    if (!clipsSection.is_object()) {
        issues.error(where, "expected an object");
        return false;
    }
    bool ok = true;
    for (auto it = clipsSection.begin(); it != clipsSection.end(); ++it) {
        if (prepareClip(it.key(), it.value(), issues, where + "." + it.key()))
            made.push_back(it.key());
        else
            ok = false;
    }
    return ok;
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
