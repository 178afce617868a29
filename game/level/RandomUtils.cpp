/*
 * Turns the generator's plain uniform draws into distinct integers, signed floats, weighted yes/no
 * answers and optional list picks. It holds no state: the caller's generator is the only thing
 * that advances, so the number and order of draws decide what a seeded run gets next. Bad
 * arguments throw, while an empty pick list just gives false.
 */
#include "game/level/RandomUtils.h"

#include <stdexcept>
#include <string>

#include "platform/services.h"

std::vector<int32_t> RandomUtils::RandomUnRepeat(platform::Random& random,
                                                 int32_t maxNumberForRandom, int32_t sizeOfReturn) {
    // Must come before the reserve below, where a negative size cast to size_t would become
    // enormous.
    if (sizeOfReturn < 0)
        throw std::out_of_range("RandomUnRepeat: negative size " + std::to_string(sizeOfReturn));
    std::vector<int32_t> pool;
    pool.reserve(static_cast<size_t>(maxNumberForRandom > 0 ? maxNumberForRandom : 0));
    for (int32_t v = 0; v < maxNumberForRandom; ++v) pool.push_back(v);

    std::vector<int32_t> result;
    result.reserve(static_cast<size_t>(sizeOfReturn));
    for (int32_t i = 0; i < sizeOfReturn; ++i) {
        // An empty pool means the caller asked for more distinct values than exist.
        if (pool.empty())
            throw std::out_of_range("RandomUnRepeat: " + std::to_string(sizeOfReturn) +
                                    " distinct values asked from " +
                                    std::to_string(maxNumberForRandom));
        // The upper bound is exclusive, so k is a valid index. From 0,1,2,3, k = 1 takes 1 and
        // leaves 0,2,3; k = 1 again takes 2.
        int32_t k = random.range(0, static_cast<int32_t>(pool.size()));
        result.push_back(pool[static_cast<size_t>(k)]);
        pool.erase(pool.begin() + k);
    }
    return result;
}

float RandomUtils::RandomWithSignRandom(platform::Random& random, float min, float max) {
    float v = random.range(min, max);
    // A second draw flips the sign half the time: 1 to 3 also yields -3 to -1.
    return random.range(0, 2) == 1 ? -v : v;
}

// never and always return without drawing, so switching to or from them shifts later results of a
// seeded run.
bool RandomUtils::RandomProbabilityTrue(platform::Random& random, Probability probability) {
    switch (probability) {
        case Probability::never:
            return false;
        case Probability::always:
            return true;
        case Probability::few:
            return random.range(0, 4) == 0;
        case Probability::medium:
            return random.range(0, 2) == 0;
        case Probability::mostly:
            return random.range(0, 4) != 3;
    }
    throw std::invalid_argument(
        "RandomProbabilityTrue: " + std::to_string(static_cast<int32_t>(probability)) +
        " is not a Probability value");
}

bool RandomUtils::RandomPick(platform::Random& random, Probability chance,
                             const std::vector<float>& list, float& out) {
    // The chance is drawn before the list is checked; on false, out keeps its old value.
    if (!RandomProbabilityTrue(random, chance) || list.empty()) return false;
    out = list[static_cast<size_t>(random.range(0, static_cast<int32_t>(list.size())))];
    return true;
}
