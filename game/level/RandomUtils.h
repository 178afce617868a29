#pragma once
// Random draws of the level set-up beyond a plain uniform number. Each draw takes the generator
// it uses, so a seeded run draws from its seed and nothing else.

#include <cstdint>
#include <vector>

#include "game/level/Probability.h"

namespace platform {
class Random;
}

class RandomUtils {
  public:
    // sizeOfReturn different integers from 0 to maxNumberForRandom - 1, in random order.
    // Throws std::out_of_range when sizeOfReturn exceeds maxNumberForRandom.
    static std::vector<int32_t> RandomUnRepeat(platform::Random& random, int32_t maxNumberForRandom,
                                               int32_t sizeOfReturn);
    static float RandomWithSignRandom(platform::Random& random, float min, float max);
    // Throws std::invalid_argument for a value outside the enumeration.
    static bool RandomProbabilityTrue(platform::Random& random, Probability probability);
    // Draws the chance, then, when it comes true, one entry of the list into `out`; false when
    // it does not come or the list is empty.
    static bool RandomPick(platform::Random& random, Probability chance,
                           const std::vector<float>& list, float& out);
};
