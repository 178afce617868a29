// The start screen's hint: the gesture its hand shows, replayed through the command line,
// scores the first level on every screen shape, and the hint is there until the first throw.
#include <gtest/gtest.h>

#include <sstream>

#include "scenario/scenario.h"

namespace {

using nlohmann::json;

// "drag X1 Y1 X2 Y2 0.3" from a state's hint, as a player would copy it.
std::string dragOf(const json& hint) {
    std::ostringstream d;
    d.precision(9);
    d << "drag " << hint["from"][0].get<double>() << " " << hint["from"][1].get<double>() << " "
      << hint["to"][0].get<double>() << " " << hint["to"][1].get<double>() << " 0.3\n";
    return d.str();
}

ringshot::HeadlessOptions onScreen(float w, float h) {
    ringshot::HeadlessOptions o;
    o.screen = {w, h};
    return o;
}

}  // namespace

TEST(Hint, TheGestureShownScoresTheFirstLevelOnEveryScreen) {
    const float screens[][2] = {{1080, 1920}, {1170, 2532}, {720, 2160},
                                {1080, 1350}, {1920, 1080}, {2880, 960}};
    for (const auto& sc : screens) {
        SCOPED_TRACE(std::to_string(int(sc[0])) + "x" + std::to_string(int(sc[1])));
        auto shown = scenario::run("run 4\nstate\n", onScreen(sc[0], sc[1])).last();
        const json& hint = shown["hint"];
        ASSERT_TRUE(hint.is_object()) << shown.dump();
        // Pressed on the ball, pulled away from the target, let go on the screen.
        const double fx = hint["from"][0], fy = hint["from"][1];
        const double tx = hint["to"][0], ty = hint["to"][1];
        EXPECT_NEAR(fx, shown["ball"]["x"].get<double>(), 1e-3);
        EXPECT_NEAR(fy, shown["ball"]["y"].get<double>(), 1e-3);
        const double ax = shown["target"]["x"].get<double>() - fx;
        const double ay = shown["target"]["y"].get<double>() - fy;
        EXPECT_LT((tx - fx) * ax + (ty - fy) * ay, 0);
        EXPECT_LT(std::abs(tx), -shown["walls"]["left"][0].get<double>());
        EXPECT_GT(ty, -5);

        auto played =
            scenario::run("run 4\n" + dragOf(hint) + "run 3\nstate\n", onScreen(sc[0], sc[1]));
        auto s = played.last();
        EXPECT_EQ(s["numberLevel"], 1) << played.out;
        EXPECT_EQ(s["score"], 2);
        EXPECT_TRUE(s["hint"].is_null());  // gone with the first throw
    }
}

TEST(Hint, ItStaysUntilAThrowAndComesBackWithARestart) {
    // A tap hides it for the drag only; a throw that misses, and a forgiven fall, do not bring
    // it back; the pause menu's restart does, with the same gesture, which scores again.
    auto first = scenario::run("run 4\nstate\n").last()["hint"];
    ASSERT_TRUE(first.is_object());
    auto r = scenario::run(
        "run 4\npress -1.4063 -0.5\nframes 2\nstate\nrelease\nframes 2\n"
        "state\n"
        "drag -1.4063 -0.5 -1.4063 -1.7 0.3\nrun 4\nstate\n"
        "click PauseBtnClick\nrun 1\nclick RestartBtnClick\nad close\nrun 2\n"
        "state\n" +
        dragOf(first) + "run 3\nstate\n");
    auto s = r.states();
    ASSERT_EQ(s.size(), 5u) << r.out << r.err;
    EXPECT_TRUE(s[0]["hint"].is_null());  // held down: the player is doing it
    EXPECT_EQ(s[1]["hint"], first);       // a tap throws nothing
    EXPECT_EQ(s[2]["score"], 0);          // straight up and back down
    EXPECT_TRUE(s[2]["hint"].is_null());
    EXPECT_EQ(s[3]["hint"], first);
    EXPECT_EQ(s[4]["score"], 2);
}
