#pragma once
// A level pattern: the limits within which every level of a difficulty band is drawn.

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "game/level/Probability.h"
#include "platform/math.h"

struct Step {
    // May be blank; stepName then shows the step by its index.
    std::string name;
    int32_t startFrom = 0;
    // A default step allows none of the guard counts, has empty lists, and leaves every optional
    // feature at never.
    bool has2Guard = false;
    bool has3Guard = false;
    bool has4Guard = false;
    std::vector<int32_t> rotateSpeeds;
    Probability probabilityOfBarrierExistence = Probability::never;
    float minHeightBarrier = 0;
    float maxHeightBarrier = 0.5f;
    std::vector<float> barrierSizes;
    Probability probabilityOfCanScaleBarrier = Probability::never;
    float scalingValue = 0;
    Probability ProbabilityOfCanMoveBarrier = Probability::never;
    Probability ProbabilityValueOfIsMoveTarget = Probability::never;
    platform::Vec2 minRangeOfSpaceMove;
    platform::Vec2 maxRangeOfSpaceMove;
    std::vector<float> smoothTimesForMove;
    float minHeightOfPositionTarget = 0;
    float maxHeightOfPositionTarget = 0;

    // The step values of an obstacle kind that keeps them in a struct of its own, found by its
    // type, so a new kind adds no members here: its defaults until the step's data sets them.
    template <class T>
    const T& kindValues() const {
        for (const std::any& v : _kindValues)
            if (const T* t = std::any_cast<T>(&v)) return *t;
        static const T defaults{};
        return defaults;
    }
    template <class T>
    T& kindValues() {
        for (std::any& v : _kindValues)
            if (T* t = std::any_cast<T>(&v)) return *t;
        return _kindValues.emplace_back().emplace<T>();
    }
    std::vector<std::any> _kindValues;
};
