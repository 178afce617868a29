#pragma once
// A sound recipe of the "Clips" section read into notes: what synth.cpp renders. Reading reports
// every fault under the recipe's path and leaves values the renderer can always run with.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/data.h"

namespace platform::clip_recipe {

// Longest clip a recipe may make: beyond this it is a typo (a tempo of 3, a length of 600).
constexpr double kMaxClipSeconds = 120;
constexpr size_t kMaxLayers = 20000;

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
    uint32_t seed = 1;      // set by the renderer, from the clip name and layerIndex
    size_t layerIndex = 0;  // which note of the recipe, or layer of which track, for the seed
};

struct Echo {
    float delay = 0, feedback = 0, mix = 0;
};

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

// Reads one recipe into `r`; false when it had an error (all of them are reported).
bool readRecipe(const DataNode& n, Recipe& r);

}  // namespace platform::clip_recipe
