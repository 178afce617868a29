// Real throws on the real scene, through the command line: scoring, short pulls, forgiven
// falls, bounces, climbing levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "scenario/scenario.h"

namespace {

// The first level never changes: the station at (-1.4063, -0.5), the target up to the right
// with its open guard facing the station. These pulls (from the ball, in world units) were
// found by playing.
const char* kStart = "run 4\n";  // the title, the ball's fall onto the station
const std::string kCleanDrag = "drag -1.4063 -0.5 -2.7063 -1.2 0.3\n";
const std::string kCleanThrow = kCleanDrag + "run 3\n";
const char* kWallThrow = "drag -1.4063 -0.5 -0.6063 -2.1 0.3\nrun 4\n";

}  // namespace

TEST(Throws, ACleanFirstThrowScoresTwoAndPlaysGoalSoundOne) {
    auto r = scenario::run(std::string(kStart) + "state\n" + kCleanThrow + "state\n",
                           scenario::traced());
    auto states = r.states();
    ASSERT_EQ(states.size(), 2u) << r.out << r.err;
    EXPECT_EQ(states[0]["score"], 0);
    EXPECT_EQ(states[0]["ball"]["simulated"], false);
    EXPECT_EQ(states[0]["dragArea"], true);
    const auto& s = states[1];
    EXPECT_EQ(s["score"], 2);
    EXPECT_EQ(s["bestScore"], 2);
    EXPECT_EQ(s["numberLevel"], 1);
    EXPECT_EQ(s["ball"]["E"], 2);
    EXPECT_TRUE(r.has("trace: audio start \"Throwing\""));
    EXPECT_TRUE(r.has("trace: audio start \"Goal sound 1\""));
    EXPECT_TRUE(r.has("trace: trigger \"Totall score receive + Excellent (show)\""));
    EXPECT_TRUE(r.has("info: new point is :2"));
    EXPECT_TRUE(r.has("info: score is : 2"));
    // The ring it landed in is the station now, the waiting ring the new target.
    EXPECT_EQ(s["station"]["x"], states[0]["target"]["x"]);
    EXPECT_EQ(s["station"]["tag"], "Station");
    EXPECT_EQ(s["target"]["tag"], "Target");
    EXPECT_GT(s["target"]["y"].get<double>(), s["station"]["y"].get<double>());
    // The ball wears the colour of the new target's open guard and rests in its station.
    EXPECT_EQ(s["ball"]["simulated"], false);
    EXPECT_NEAR(s["ball"]["x"].get<double>(), s["station"]["x"].get<double>(), 1e-3);
}

TEST(Throws, AShortPullGlidesBackAndLaunchesNothing) {
    auto r = scenario::run(std::string(kStart) + "drag -1.4063 -0.5 -1.5 -0.6 0.3\nrun 1\nstate\n",
                           scenario::traced());
    auto s = r.last();
    EXPECT_FALSE(r.has("trace: audio start \"Throwing\""));
    EXPECT_EQ(s["ball"]["simulated"], false);
    EXPECT_NEAR(s["ball"]["x"].get<double>(), -1.4063, 1e-3);
    EXPECT_NEAR(s["ball"]["y"].get<double>(), -0.5, 1e-3);
    EXPECT_EQ(s["dragArea"], true);
    EXPECT_EQ(s["camera"]["following"], false);  // the start screen stands still until a throw
}

TEST(Throws, AFallOnTheStartLevelIsForgiven) {
    // Pulling upward throws the ball down, out of the field.
    auto r =
        scenario::run(std::string(kStart) + "drag -1.4063 -0.5 -1.4063 1.5 0.3\nrun 4\nstate\n",
                      scenario::traced());
    auto s = r.last();
    EXPECT_TRUE(r.has("trace: audio start \"Loss\""));
    EXPECT_TRUE(r.has("info: You Loss!!!"));
    EXPECT_FALSE(r.has("trace: trigger \"Loss menu (show)\""));
    EXPECT_EQ(s["ui"]["isLossMenuShowed"], false);
    EXPECT_EQ(s["score"], 0);
    EXPECT_NEAR(s["ball"]["x"].get<double>(), -1.4063, 1e-3);
    EXPECT_NEAR(s["ball"]["y"].get<double>(), -0.5, 1e-3);
    EXPECT_EQ(s["dragArea"], true);
}

TEST(Throws, AWallBounceRaisesThePoints) {
    auto r = scenario::run(std::string(kStart) + kWallThrow + "state\n", scenario::traced());
    auto s = r.last();
    EXPECT_TRUE(r.has("trace: audio start \"Collosion with wall\""));
    EXPECT_EQ(s["score"], 4);  // (E + 1) x (J + 1) = 2 x 2
    EXPECT_TRUE(r.has("trace: trigger \"Totall score receive + Excellent  + Jump (show)\""));
}

TEST(Throws, ALossAfterAScoreOpensTheLossMenu) {
    auto r = scenario::run(std::string(kStart) + kCleanThrow +
                               "ads fill off\n"
                               "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 4\nstate\n",
                           scenario::traced());
    auto s = r.last();
    EXPECT_EQ(s["ui"]["isLossMenuShowed"], true);
    EXPECT_EQ(s["score"], 2);
    EXPECT_TRUE(r.has("trace: trigger \"Header (hide)\""));
}

TEST(Throws, TheWallsAndTheCatcherStandWhereTheLevelDesignerPutThemAndClimbAlong) {
    auto r = scenario::run(std::string("frames 1\nstate\n") + kStart + kCleanThrow + "state\n");
    auto states = r.states();
    ASSERT_EQ(states.size(), 2u) << r.out << r.err;
    const auto& first = states[0];
    double wx = first["screenToWorldSize"][0], wy = first["screenToWorldSize"][1];
    double sy = first["firstPositionOfStation"][1];
    EXPECT_NEAR(first["walls"]["left"][0].get<double>(), -wx, 1e-3);
    EXPECT_NEAR(first["walls"]["left"][1].get<double>(), sy, 1e-3);
    EXPECT_NEAR(first["walls"]["right"][1].get<double>(), sy, 1e-3);
    EXPECT_NEAR(first["catcher"]["y"].get<double>(), sy - wy, 1e-3);  // -5.5 on the shipped view

    // After a score they keep the same places relative to the new station.
    const auto& later = states[1];
    ASSERT_EQ(later["numberLevel"], 1);
    double station = later["station"]["y"];
    EXPECT_NEAR(later["walls"]["left"][1].get<double>(), station, 1e-3);
    EXPECT_NEAR(later["catcher"]["y"].get<double>(), station - wy, 1e-3);
}

// Presses that must launch nothing, after a scoring throw (whose pull is still remembered).
// The ball rests in the target it scored in, at (1.4063, 0.5); right after the score the
// camera rises for about a second.
TEST(Throws, APressWithoutAPullLaunchesNothing) {
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"a press and a release in the same frame", "run 3\npress 1.4063 0.5\nrelease\nframes 1\n"},
        {"a finger held still while the camera rises",
         "run 0.4\npress 1.4063 0.5\nrun 0.8\nrelease\nframes 1\n"},
    };
    for (const Case& c : cases) {
        auto r = scenario::run(std::string(kStart) + kCleanDrag + c.script + "run 2\nstate\n",
                               scenario::traced());
        auto s = r.last();
        EXPECT_EQ(r.lines("trace: audio start \"Throwing\"").size(), 1u) << c.what;
        EXPECT_EQ(s["score"], 2) << c.what;
        EXPECT_EQ(s["ball"]["simulated"], false) << c.what;
        EXPECT_NEAR(s["ball"]["x"].get<double>(), 1.4063, 1e-3) << c.what;
        EXPECT_NEAR(s["ball"]["y"].get<double>(), 0.5, 1e-3) << c.what;
        EXPECT_EQ(s["dragArea"], true) << c.what;
    }
}

// Weak throws from the ring the first score lands in, at (1.4063, 0.5): the ball never leaves
// the ring's area, or only just, and falls back into it.
TEST(Throws, AWeakThrowThatFallsBackIsCaughtByItsOwnRing) {
    struct Case {
        const char* what;
        const char* drag;
    } cases[] = {
        {"just past the minimum", "drag 1.4063 0.5 1.4063 0.17 0.3\n"},
        {"straight up, never out of the ring", "drag 1.4063 0.5 1.4063 0.1 0.3\n"},
        {"slanted, never out of the ring", "drag 1.4063 0.5 1.5 0.05 0.3\n"},
        {"out of the ring and back", "drag 1.4063 0.5 1.4063 -0.2 0.3\n"},
    };
    for (const Case& c : cases) {
        auto r = scenario::run(std::string(kStart) + kCleanThrow + c.drag + "run 3\nstate\n",
                               scenario::traced());
        auto s = r.last();
        EXPECT_EQ(r.lines("trace: audio start \"Throwing\"").size(), 2u) << c.what;
        EXPECT_FALSE(r.has("info: You Loss!!!")) << c.what;
        EXPECT_EQ(s["ui"]["isLossMenuShowed"], false) << c.what;
        EXPECT_EQ(s["score"], 2) << c.what;
        EXPECT_EQ(s["ball"]["E"], 2) << c.what << ": the streak is kept";
        EXPECT_EQ(s["ball"]["simulated"], false) << c.what;
        EXPECT_NEAR(s["ball"]["x"].get<double>(), 1.4063, 1e-3) << c.what;
        EXPECT_NEAR(s["ball"]["y"].get<double>(), 0.5, 1e-3) << c.what;
        EXPECT_EQ(s["station"]["tag"], "Station") << c.what;
        EXPECT_EQ(s["dragArea"], true) << c.what;
    }
}

// The dots show where the ball will be at their flight times, also after it strikes a wall.
TEST(Throws, TheDotsAfterAWallBounceShowTheFlight) {
    struct Case {
        const char* what;
        double pullX, pullY;  // from the press, world units
    } cases[] = {
        {"early at the left wall, fast", -2.0, 1.5},
        {"late at the right wall, over the target", 1.7, 1.8},
    };
    const double x0 = -1.4063, y0 = -0.5;  // the ball on the first station
    for (const Case& c : cases) {
        std::string script = std::string(kStart) + "press -1.4063 -0.5\nframes 1\n";
        for (int i = 1; i <= 6; ++i)
            script += "move " + std::to_string(x0 - c.pullX * i / 6) + " " +
                      std::to_string(y0 - c.pullY * i / 6) + "\nframes 1\n";
        script += "state\nrelease\nframes 1\n";
        for (int k = 0; k < 14; ++k) script += "frames 3\nstate\n";  // the dots are 0.05 s apart
        auto r = scenario::run(script, scenario::traced());
        auto states = r.states();
        ASSERT_EQ(states.size(), 15u) << c.what << r.err;
        const auto& dots = states[0]["dots"];
        ASSERT_EQ(dots.size(), 14u);
        EXPECT_TRUE(r.has("trace: audio start \"Collosion with wall\"")) << c.what;
        for (size_t k = 0; k < dots.size(); ++k) {
            const auto& ball = states[k + 1]["ball"];
            EXPECT_NEAR(dots[k][0].get<double>(), ball["x"].get<double>(), 0.1)
                << c.what << ", dot " << k;
            EXPECT_NEAR(dots[k][1].get<double>(), ball["y"].get<double>(), 0.1)
                << c.what << ", dot " << k;
        }
    }
}

// A press held while the pause menu opens and the run restarts is over: moving and lifting
// that finger later launches nothing, and the next press throws as usual.
TEST(Throws, APressHeldThroughAMenuAndARestartEndsThere) {
    for (const platform::Vec2 screen : {platform::Vec2{1080, 1920}, platform::Vec2{3000, 500}}) {
        ringshot::HeadlessOptions o = scenario::traced();
        o.screen = screen;
        const std::string what =
            std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
        auto first = scenario::run(std::string(kStart) + "state\n", o).last();
        const double sx = first["firstPositionOfStation"][0],
                     sy = first["firstPositionOfStation"][1];
        const std::string up =  // a pull of 1 straight down: the ball goes up and falls back
            "drag " + std::to_string(sx) + " " + std::to_string(sy) + " " + std::to_string(sx) +
            " " + std::to_string(sy - 1) + " 0.3\nrun 3\n";
        // The run is under way (the start screen would take the back key to its exit dialog).
        auto r = scenario::run(std::string(kStart) + up +
                                   "press 0 2\nrun 0.5\nkey back\nframes 1\n"
                                   "click RestartBtnClick\nrun 2\n"
                                   "drag 0 0 2 -3 0.3\nrun 5\nstate\n" +
                                   up + "state\n",
                               o);
        auto states = r.states();
        ASSERT_EQ(states.size(), 2u) << what << r.out;
        for (const auto& s : states) {
            EXPECT_EQ(s["dragging"], false) << what;
            EXPECT_EQ(s["dragArea"], true) << what;
            EXPECT_EQ(s["ball"]["simulated"], false) << what;
            EXPECT_NEAR(s["ball"]["x"].get<double>(), sx, 1e-3) << what;
            EXPECT_NEAR(s["ball"]["y"].get<double>(), sy, 1e-3) << what;
            EXPECT_EQ(s["station"]["tag"], "Station") << what;
        }
        const auto lines = r.lines("");
        const auto restart = std::find(lines.begin(), lines.end(), "info: restart_BtnClick");
        EXPECT_EQ(std::count(restart, lines.end(), "trace: audio start \"Throwing\""), 1)
            << what << ": only the throw after the restart";
    }
}

// With a long pull-back the ball leaves its ring while being aimed; a weak sideways throw then
// never passes back through the ring, so the loss test is never switched on. The catcher strip
// below the field still ends the fall: here, before the first score, the ball is dropped back.
TEST(Throws, ABallCaughtBelowTheFieldIsAlwaysLost) {
    auto dir =
        std::filesystem::temp_directory_path() / ("ringshot-throws-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ringshot::HeadlessOptions o = scenario::traced();
    o.dataFile = (dir / "pullback.json").string();
    std::ofstream(o.dataFile) << R"({"GameManeger": {"ratioMoveBallInTrajectory": 3}})";
    for (const char* drag :
         {"drag -1.4063 -0.5 -1.0563 -0.5 0.3\n", "drag -1.4063 -0.5 -1.7563 -0.5 0.3\n"}) {
        auto r = scenario::run(std::string(kStart) + drag + "run 6\nstate\n", o);
        auto s = r.last();
        EXPECT_EQ(r.lines("info: You Loss!!!").size(), 1u) << drag;
        EXPECT_EQ(s["ball"]["simulated"], false) << drag;
        EXPECT_NEAR(s["ball"]["x"].get<double>(), -1.4063, 1e-3) << drag;
        EXPECT_NEAR(s["ball"]["y"].get<double>(), -0.5, 1e-3) << drag;
        EXPECT_EQ(s["station"]["tag"], "Station") << drag;
        EXPECT_EQ(s["dragArea"], true) << drag;
    }
}
