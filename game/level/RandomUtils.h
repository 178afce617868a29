#pragma once
// Random draws of the level set-up beyond a plain uniform number, on the shared generator.

#include <cstdint>
#include <vector>

#include "game/level/Probability.h"

namespace platform {
class Random;
}

class RandomUtils {
  public:
    // The generator every draw of the level set-up uses: the engine's shared one, or the day's
    // own in a daily run (LevelDesigner::useGenerator).
    static platform::Random* generator;
    static platform::Random& random();
    // The same, with `shared` (the engine's) when no generator is set.
    static platform::Random& random(platform::Random& shared) {
        return generator ? *generator : shared;
    }

    // sizeOfReturn different integers from 0 to maxNumberForRandom - 1, in random order.
    // Throws std::out_of_range when sizeOfReturn exceeds maxNumberForRandom.
    static std::vector<int32_t> RandomUnRepeat(int32_t maxNumberForRandom, int32_t sizeOfReturn);
    static float RandomWithSignRandom(float min, float max);
    // Throws std::invalid_argument for a value outside the enumeration.
    static bool RandomProbabilityTrue(Probability probability);
};
