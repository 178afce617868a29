#include "game/level/RandomUtils.h"

#include <stdexcept>
#include <string>

#include "platform/services.h"

platform::Random* RandomUtils::generator = nullptr;

// Only a scene-less caller (a tool, a test) meets the fallback; play always sets a generator.
platform::Random& RandomUtils::random() {
    if (generator) return *generator;
    static platform::Random fallback;
    return fallback;
}

namespace {
platform::Random& source() { return RandomUtils::random(); }
}  // namespace

std::vector<int32_t> RandomUtils::RandomUnRepeat(int32_t maxNumberForRandom, int32_t sizeOfReturn) {
    if (sizeOfReturn < 0)
        throw std::out_of_range("RandomUnRepeat: negative size " + std::to_string(sizeOfReturn));
    std::vector<int32_t> pool;
    pool.reserve(static_cast<size_t>(maxNumberForRandom > 0 ? maxNumberForRandom : 0));
    for (int32_t v = 0; v < maxNumberForRandom; ++v) pool.push_back(v);

    std::vector<int32_t> result;
    result.reserve(static_cast<size_t>(sizeOfReturn));
    platform::Random& random = source();
    for (int32_t i = 0; i < sizeOfReturn; ++i) {
        // An empty pool means the caller asked for more distinct values than exist.
        if (pool.empty())
            throw std::out_of_range("RandomUnRepeat: " + std::to_string(sizeOfReturn) +
                                    " distinct values asked from " +
                                    std::to_string(maxNumberForRandom));
        int32_t k = random.range(0, static_cast<int32_t>(pool.size()));
        result.push_back(pool[static_cast<size_t>(k)]);
        pool.erase(pool.begin() + k);
    }
    return result;
}

float RandomUtils::RandomWithSignRandom(float min, float max) {
    platform::Random& random = source();
    float v = random.range(min, max);
    return random.range(0, 2) == 1 ? -v : v;
}

bool RandomUtils::RandomProbabilityTrue(Probability probability) {
    switch (probability) {
        case Probability::never:
            return false;
        case Probability::always:
            return true;
        case Probability::few:
            return source().range(0, 4) == 0;
        case Probability::medium:
            return source().range(0, 2) == 0;
        case Probability::mostly:
            return source().range(0, 4) != 3;
    }
    throw std::invalid_argument(
        "RandomProbabilityTrue: " + std::to_string(static_cast<int32_t>(probability)) +
        " is not a Probability value");
}
