#pragma once
// The shipped scene built on a headless runtime of its own, for tests that reach into its
// objects rather than through the command line.

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "app/scene/GameScene.h"
#include "platform/headless.h"

namespace scenario {

class ShippedScene : public ::testing::Test {
  protected:
    explicit ShippedScene(uint64_t seed) : rt(options(seed)) {}

    platform::HeadlessRuntime rt;
    ringshot::GameScene scene;

    void SetUp() override {
        nlohmann::json data, animations;
        platform::DataIssues issues;
        ASSERT_TRUE(ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues));
        scene = ringshot::buildGameScene(rt.engine(), data, animations, issues);
        ASSERT_TRUE(issues.ok()) << testing::PrintToString(issues.errors);
    }

  private:
    static platform::HeadlessRuntime::Options options(uint64_t seed) {
        platform::HeadlessRuntime::Options o;
        o.seed = seed;
        return o;
    }
};

}  // namespace scenario
