// A restart through the pause menu, from any moment of a run, through the command line: what
// follows is a fresh run's start screen, and nothing of the run before it plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "scenario/autoplay.h"
#include "scenario/scenario.h"
#include "scenario/shipped_scene.h"
#include "scene/headless/GameState.h"

namespace {

using nlohmann::json;

// From the start ring into the first target; the ball goes in some 17 frames after the release.
const char* kThrow = "run 4\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\n";
// The throw again, caught in its flight: the camera follows it from where it rests.
const char* kInFlight = "drag -1.4063 -0.5 -2.7063 -1.2 0.3\nframes 8\nstate\n";

ringshot::HeadlessOptions options() {
    ringshot::HeadlessOptions o = scenario::traced();
    o.daily = daily::Date{2027, 1, 1};
    return o;
}

// What is printed after the line `from`, up to the `states`th state line after it.
std::vector<std::string> after(const scenario::Run& r, const std::string& from, int states) {
    std::vector<std::string> lines = r.lines("");
    auto at = std::find(lines.begin(), lines.end(), from);
    std::vector<std::string> out;
    for (auto i = at == lines.end() ? at : at + 1; i != lines.end() && states > 0; ++i) {
        if (i->rfind("state: ", 0) == 0) --states;
        out.push_back(*i);
    }
    return out;
}

// The first level as a fresh run stands on it, ball and camera at rest.
void expectFreshStartLevel(const json& s, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(s["score"], 0);
    EXPECT_EQ(s["numberLevel"], 0);
    EXPECT_TRUE(s["step"].is_null());
    EXPECT_EQ(s["station"]["x"], s["firstPositionOfStation"][0]);
    EXPECT_EQ(s["station"]["y"], s["firstPositionOfStation"][1]);
    EXPECT_EQ(s["station"]["tag"], "Station");
    EXPECT_EQ(s["station"]["scale"], 1.0);
    EXPECT_EQ(s["target"]["x"], s["firstPositionOfTarget"][0]);
    EXPECT_EQ(s["target"]["y"], s["firstPositionOfTarget"][1]);
    EXPECT_EQ(s["target"]["tag"], "Target");
    EXPECT_EQ(s["target"]["scale"], 1.0);
    EXPECT_EQ(s["target"]["guards"], 2);
    EXPECT_EQ(s["target"]["rotation"], 30.0);
    EXPECT_EQ(s["nextTarget"]["scale"], 0.0);
    EXPECT_EQ(s["barriers"], json::array());
    EXPECT_NEAR(s["ball"]["x"].get<double>(), s["station"]["x"].get<double>(), 1e-4);
    EXPECT_NEAR(s["ball"]["y"].get<double>(), s["station"]["y"].get<double>(), 1e-4);
    EXPECT_EQ(s["ball"]["simulated"], false);
    EXPECT_EQ(s["ball"]["gliding"], false);
    EXPECT_EQ(s["ball"]["E"], 1);
    EXPECT_EQ(s["ball"]["J"], 0);
    EXPECT_EQ(s["camera"], (json{{"x", 0.0}, {"y", 0.0}, {"following", false}}));
    EXPECT_EQ(s["dragArea"], true);
    EXPECT_EQ(s["dragging"], false);
    EXPECT_EQ(s["ui"]["isStartMenuShowed"], true);
    EXPECT_EQ(s["ui"]["isPauseMenuShowed"], false);
    EXPECT_EQ(s["ui"]["isLossMenuShowed"], false);
    ASSERT_TRUE(s["hint"].is_object());
    EXPECT_EQ(s["hint"]["from"][0], s["ball"]["x"]);
    EXPECT_EQ(s["hint"]["from"][1], s["ball"]["y"]);
}

// The sounds a start screen after a restart makes, and nothing else: no goal, no popup's,
// no bounce, no loss.
void expectOnlyStartScreenSounds(const scenario::Run& r, int states, const std::string& what) {
    const std::set<std::string> allowed = {"trace: audio start \"Menu background music\"",
                                           "trace: audio start \"Ball Return to station\"",
                                           "trace: audio start \"Buttons click\""};
    for (const std::string& line : after(r, "info: restart_BtnClick", states)) {
        if (line.rfind("trace: audio start", 0) == 0) {
            EXPECT_TRUE(allowed.count(line)) << what << ": " << line;
        }
        EXPECT_NE(line.rfind("info: new point", 0), 0u) << what << ": " << line;
    }
}

const char* kPauseAndRestart = "\nkey back\nframes 2\nclick RestartBtnClick\nad close\n";

}  // namespace

TEST(Restart, FromEveryFrameAcrossACatchGivesAFreshRunsStartScreen) {
    // A fresh run's camera in the same flight: it starts to follow from rest.
    const json fresh = scenario::run(std::string("run 4\n") + kInFlight, options()).last();
    // The pause comes from the flight, through the catch and the glide into the ring, to the
    // popup's last sound.
    for (int k = 0; k <= 44; ++k) {
        const std::string what = "paused " + std::to_string(k) + " frames after the release";
        auto r = scenario::run(
            std::string(kThrow) + "frames " + std::to_string(k) + kPauseAndRestart +
                "state\nrun 3\nstate\nclick DailyBtnClick\nrun 3\nstate\n" + kInFlight,
            options());
        auto s = r.states();
        ASSERT_EQ(s.size(), 4u) << what << "\n" << r.out;
        expectOnlyStartScreenSounds(r, 3, what);
        expectFreshStartLevel(s[1], what);
        EXPECT_TRUE(s[1]["daily"]["active"] == false) << what;
        // The ball keeps the colour of the open guard it was given.
        EXPECT_EQ(s[1]["ball"]["color"], s[0]["ball"]["color"]) << what;
        // The day's run from the entry starts from nothing too.
        expectFreshStartLevel(s[2], what + ", the day's run");
        EXPECT_EQ(s[2]["daily"]["active"], true) << what;
        // No camera move from before: from rest, as in a fresh run.
        EXPECT_NEAR(s[3]["camera"]["y"].get<double>(), fresh["camera"]["y"].get<double>(), 1e-4)
            << what;
    }
}

TEST(Restart, FromEveryFrameAcrossACatchAtALaterLevelLeavesNoBarrierGlideOrScore) {
    // Every level after the first has a gliding target with a barrier before it.
    const std::string steps = scenario::writeOverrides("restart-later.json", R"({"LevelDesigner":
      {"steps": [{"name": "both", "startFrom": 1, "has2Guard": true, "rotateSpeeds": [20],
        "probabilityOfBarrierExistence": "always", "minHeightBarrier": 0.1,
        "maxHeightBarrier": 0.3, "barrierSizes": [0.6], "ProbabilityValueOfIsMoveTarget": "always",
        "minRangeOfSpaceMove": [0.2, 0], "maxRangeOfSpaceMove": [0.35, 0],
        "smoothTimesForMove": [1.5], "minHeightOfPositionTarget": 0.2,
        "maxHeightOfPositionTarget": 0.5}]}})");
    constexpr uint64_t kSeed = 5;
    // An aimed first throw, then an aimed throw at the second level, as a script.
    std::string script;
    {
        scenario::Game game(kSeed, steps);
        ASSERT_TRUE(game.loaded);
        scenario::AutoPlayer player(game.rt, game.scene);
        game.rt.runSeconds(4);
        ASSERT_TRUE(player.waitUntilReady());
        ASSERT_TRUE(player.throwBall());
        player.run(150);
        ASSERT_TRUE(player.waitUntilReady());
        ASSERT_EQ(game.scene.gameManeger->_numberLevel, 1);
        ASSERT_TRUE(game.scene.levelDesigner->target->getComponent<Target>()->_canMove);
        ASSERT_TRUE(player.throwBall());
        script = "run 4\n" + player.script();
        player.run(150);
        ASSERT_EQ(game.scene.gameManeger->_numberLevel, 2) << "the aimed throw missed";
    }
    ringshot::HeadlessOptions o = scenario::traced();
    o.seed = kSeed;
    o.dataFile = steps;
    for (int k = 0; k <= 90; k += 2) {  // the ball goes in some 50 frames after the release
        const std::string what = "paused " + std::to_string(k) + " frames after the release";
        auto r = scenario::run(
            script + "frames " + std::to_string(k) + kPauseAndRestart + "state\nrun 3\nstate\n", o);
        auto s = r.states();
        ASSERT_EQ(s.size(), 2u) << what << "\n" << r.out;
        expectOnlyStartScreenSounds(r, 2, what);
        expectFreshStartLevel(s[1], what);
        EXPECT_TRUE(s[1]["target"]["glide"].is_null()) << what;
        EXPECT_EQ(s[1]["target"]["barrier"], false) << what;
        EXPECT_EQ(s[1]["ball"]["color"], s[0]["ball"]["color"]) << what;
    }
}

TEST(Restart, AShortPullOnTheFallingBallGlidesItHomeNotIntoTheRingOfTheThrowBefore) {
    // After a catch and a restart the ball drops onto the start ring; the start target now
    // stands where the caught ring stood. A pull let go short (a tap, or one the quit question
    // cuts off) while the ball still falls glides it home.
    const std::string restarted = std::string(kThrow) + "run 3" + kPauseAndRestart;
    // The press and its end in one frame: the pull never moved the ball onto its ring.
    const char* const pulls[] = {"press -1.4063 0.8\nrelease\n", "press -1.4063 0.8\nkey back\n"};
    for (const char* pull : pulls) {
        SCOPED_TRACE(pull);
        auto r = scenario::run(restarted + pull + "run 2\nstate\n", options());
        const json s = r.last();
        expectFreshStartLevel(s, pull);
        EXPECT_NEAR(s["ball"]["x"].get<double>(), s["station"]["x"].get<double>(), 1e-3);
        EXPECT_NEAR(s["ball"]["y"].get<double>(), s["station"]["y"].get<double>(), 1e-3);
        for (const std::string& line : after(r, "info: restart_BtnClick", 1))
            EXPECT_FALSE(line.starts_with("info: new point")) << r.out;
    }
}
