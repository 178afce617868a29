// The replay checker every build runs: where two playbacks part, and what a run went through.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "scene/headless/HeadlessSession.h"
#include "scene/headless/ReplayCheck.h"

namespace {

using nlohmann::json;

json outcome() {
    return {{"score", 3},
            {"level", 3},
            {"frames", 900},
            {"endHash", "e0"},
            {"levels", json::array({{{"frame", 1}, {"level", 0}, {"hash", "a0"}},
                                    {{"frame", 300}, {"level", 1}, {"hash", "a1"}},
                                    {{"frame", 600}, {"level", 2}, {"hash", "a2"}}})}};
}

TEST(ReplayCheck, TwoPlaybacksAreComparedAtTheFirstLevelWhereTheyPart) {
    struct Case {
        const char* name;
        void (*change)(json&);
        const char* says;  // empty: alike
    };
    const Case cases[] = {
        {"alike", [](json&) {}, ""},
        // The later levels part too; the first is the one named.
        {"a level's state",
         [](json& j) {
             j["levels"][1]["hash"] = "b1";
             j["levels"][2]["hash"] = "b2";
             j["endHash"] = "f0";
         },
         "level 1 (start 2, frame 300): hash a1 here, b1 there"},
        {"a level reached sooner", [](json& j) { j["levels"][2]["frame"] = 599; },
         "level 2 (start 3, frame 600)"},
        {"a level more", [](json& j) { j["levels"].push_back(j["levels"][2]); },
         "3 level starts here, 4 there"},
        {"only the end", [](json& j) { j["endHash"] = "f0"; },
         "the end (after level 2): endHash \"e0\" here, \"f0\" there"},
        {"the score", [](json& j) { j["score"] = 4; }, "score 3 here, 4 there"},
        {"not played there",
         [](json& j) {
             j = {{"error", "recorded on other data"}};
         },
         "recorded on other data"},
    };
    for (const Case& c : cases) {
        json there = outcome();
        c.change(there);
        const std::string diff = ringshot::compareOutcomes(outcome(), there);
        if (*c.says == 0)
            EXPECT_EQ(diff, "") << c.name;
        else
            EXPECT_NE(diff.find(c.says), std::string::npos) << c.name << ": " << diff;
    }
}

// A pause left by Resume counts as a pause, one left by Restart as a restart; the check's own
// playback ends as recorded and marks the first level's start.
TEST(ReplayCheck, APlaybackCountsThePausesAndRestartsOfItsRun) {
    platform::Replay run;
    {  // one game at a time: the game's managers are single instances
        ringshot::HeadlessOptions o;
        o.seed = 1;
        ringshot::HeadlessSession s(o);
        s.runtime().onLog([](platform::LogLevel, std::string_view) {});
        platform::DataIssues issues;
        ASSERT_TRUE(s.buildScene(issues));
        s.run(4);
        s.drag(-1.4063, -0.5, -2.7063, -1.2, 0.3);  // the first throw, which scores
        s.run(3);
        for (const char* leave : {"ResumeBtnClick", "ResumeBtnClick", "RestartBtnClick"}) {
            ASSERT_TRUE(s.click("PauseBtnClick"));
            s.frames(45);
            ASSERT_TRUE(s.click(leave)) << leave;
            s.run(3);
        }
        run = s.replay();
    }
    const json j = ringshot::checkReplay(run);
    ASSERT_FALSE(j.contains("error")) << j.dump();
    EXPECT_TRUE(j["asRecorded"].get<bool>());
    EXPECT_EQ(j["features"]["pauses"], 2);
    EXPECT_EQ(j["features"]["restarts"], 1);
    EXPECT_EQ(j["features"]["continues"], 0);
    EXPECT_EQ(j["features"]["daily"], false);
    ASSERT_FALSE(j["levels"].empty());
    EXPECT_EQ(j["levels"][0]["level"], 0);
}

}  // namespace
