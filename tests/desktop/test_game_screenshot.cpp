// The real game binary renders its frames: the start menu and a throw, checked pixel by pixel.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    nlohmann::json state;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

// Runs build/ringshot --screenshot with a script ending in `state`, reads the PNG back.
Shot shoot(const std::string& name, const std::string& script) {
    auto dir =
        std::filesystem::temp_directory_path() / ("ringshot-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string scriptFile = (dir / (name + ".txt")).string();
    std::string png = (dir / (name + ".png")).string();
    std::ofstream(scriptFile) << script << "state\n";
    std::string cmd = std::string(RINGSHOT_BINARY_DIR) + "/ringshot --screenshot " + png +
                      " --script " + scriptFile + " --seed 3 --screen 540x960 2>/dev/null";
    Shot s;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[8192];
        while (std::fgets(line, sizeof line, p))
            if (std::string(line).rfind("state: ", 0) == 0)
                s.state = nlohmann::json::parse(line + 7);
        pclose(p);
    }
    int n = 0;
    if (unsigned char* px = stbi_load(png.c_str(), &s.w, &s.h, &n, 3)) {
        s.rgb.assign(px, px + size_t(s.w) * s.h * 3);
        stbi_image_free(px);
    }
    return s;
}

// Screen pixel (from the top) of a world point, for the 540x960 shot.
std::pair<int, int> toPixel(const Shot& s, double x, double y) {
    double halfH = 5, halfW = halfH * s.w / s.h;
    double camX = s.state["camera"]["x"], camY = s.state["camera"]["y"];
    int px = int(((x - camX) / (2 * halfW) + 0.5) * s.w);
    int py = int((1 - ((y - camY) / (2 * halfH) + 0.5)) * s.h);
    return {px, py};
}

int hex(const std::string& c, int i) { return std::stoi(c.substr(1 + 2 * i, 2), nullptr, 16); }

bool brightIn(const Shot& s, int x0, int y0, int x1, int y1) {
    int bright = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = s.at(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++bright;
        }
    return bright > 20;
}

}  // namespace

TEST(GameScreenshot, TheStartMenuShowsItsTitleAndTheBallInItsColour) {
    Shot s = shoot("start", "run 4\n");
    ASSERT_EQ(s.w, 540);
    ASSERT_EQ(s.h, 960);
    ASSERT_TRUE(s.state.is_object());
    // Not blank: more than a handful of colours.
    std::set<int> colours;
    for (size_t i = 0; i + 2 < s.rgb.size(); i += 3 * 97)
        colours.insert(s.rgb[i] << 16 | s.rgb[i + 1] << 8 | s.rgb[i + 2]);
    EXPECT_GT(colours.size(), 20u);
    // The title's white letters across the top.
    EXPECT_TRUE(brightIn(s, 60, 60, 480, 130));
    // The ball, resting in its station, in the colour the game gave it.
    // Beside the colour symbol at its centre, on the ball's rim.
    auto [bx, by] = toPixel(s, s.state["ball"]["x"].get<double>() + 0.14, s.state["ball"]["y"]);
    const unsigned char* p = s.at(bx, by);
    std::string c = s.state["ball"]["color"];
    EXPECT_NEAR(p[0], hex(c, 0), 12);
    EXPECT_NEAR(p[1], hex(c, 1), 12);
    EXPECT_NEAR(p[2], hex(c, 2), 12);
}

TEST(GameScreenshot, AThrowInFlightShowsTheBallAndTheScore) {
    Shot s = shoot("throw", "run 4\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nframes 12\n");
    ASSERT_TRUE(s.state.is_object());
    ASSERT_EQ(s.state["ball"]["simulated"], true);  // in the air
    // Beside the colour symbol at its centre, on the ball's rim.
    auto [bx, by] = toPixel(s, s.state["ball"]["x"].get<double>() + 0.14, s.state["ball"]["y"]);
    const unsigned char* p = s.at(bx, by);
    std::string c = s.state["ball"]["color"];
    EXPECT_NEAR(p[0], hex(c, 0), 12);
    EXPECT_NEAR(p[1], hex(c, 1), 12);
    EXPECT_NEAR(p[2], hex(c, 2), 12);
    // The header's score digits at the top centre.
    EXPECT_TRUE(brightIn(s, 200, 20, 340, 110));
}

TEST(GameScreenshot, WhilePullingTheDragCircleRingsTheStationInTheBallsColourUnderTheBall) {
    Shot s =
        shoot("pull", "run 4\npress -1.4063 -0.5\nframes 1\nmove -2.4467 -1.3311\nframes 20\n");
    ASSERT_TRUE(s.state.is_object());
    ASSERT_EQ(s.state["dragging"], true);
    const double sx = s.state["station"]["x"], sy = s.state["station"]["y"];
    const double bx = s.state["ball"]["x"], by = s.state["ball"]["y"];
    // The circle's edge: 0.66 / (0.66 - 0.5) times the ball's distance from the centre, the
    // circle sprite's width against the game's formula.
    const double r = std::hypot(bx - sx, by - sy) * 0.66 / 0.16;
    ASSERT_GT(r, 0.55);  // outside the station's white ring
    std::string c = s.state["ball"]["color"];
    auto [ex, ey] = toPixel(s, sx, sy - r * 30.5 / 33);  // the sprite's ring: 29 to 32 of 33
    auto [gx, gy] = toPixel(s, sx, sy - r - 0.3);
    const unsigned char* edge = s.at(ex, ey);
    const unsigned char* bg = s.at(gx, gy);
    // Most of the way from the background to the ball's colour.
    for (int i = 0; i < 3; ++i) {
        const double want = bg[i] + (hex(c, i) - bg[i]) * 0.6;
        EXPECT_NEAR(edge[i], want, 40) << i;
    }
    // The ball, on top, keeps its own colour (on its rim, beside the colour symbol).
    auto [px, py] = toPixel(s, bx + 0.14, by);
    const unsigned char* p = s.at(px, py);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], hex(c, i), 12) << i;
}

TEST(GameScreenshot, ATestAdOnScreenIsDrawnOverTheGame) {
    Shot s = shoot("ad",
                   "run 4\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\n"
                   "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 2.5\nclick NothanksBtnClick\nrun 0.5\n");
    ASSERT_TRUE(s.state.is_object());
    ASSERT_EQ(s.state["ads"]["onScreen"], "interstitial");
    // The ad's blue, where the game would show its dark field.
    const unsigned char* p = s.at(30, 900);
    EXPECT_GT(p[2], 200);
    EXPECT_GT(p[2] - p[0], 80);
}
