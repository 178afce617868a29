// The window and its frame loop: the hook before the first frame, the screen size from the
// framebuffer, both ways out (the game quits, the window closes), the settings saved after, and
// pointer positions in engine pixels. Ads on screen: test_ad_screen.cpp.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "desktop_test.h"
#include "platform/ads.h"
#include "platform/desktop/desktop_app.h"
#include "platform/engine.h"

using namespace platform;
using namespace desktop_test;

namespace {

// Counts frames; quits the game, or closes the window, on a chosen one.
class Leaver : public Component {
  public:
    int updates = 0;
    int quitOn = -1, closeOn = -1;
    GLFWwindow* window = nullptr;
    void update() override {
        ++updates;
        engine().settings().setInt("Best score", 12);
        if (updates == quitOn) engine().quit();
        if (updates == closeOn) glfwSetWindowShouldClose(window, GLFW_TRUE);
    }
};

// A path with no file yet: the settings store reads it when it is made.
std::string freshFile(const std::string& name) {
    std::string path = outputPath(name);
    std::remove(path.c_str());
    return path;
}

class DesktopAppTest : public ::testing::Test {
  protected:
    std::string settingsPath = freshFile("desktop-app-settings.json");
    DesktopServices services{nullptr, settingsPath};
    Engine engine{services.engineServices("com.example.ringshot")};
    DesktopOptions options;
    Leaver* leaver = nullptr;

    void SetUp() override {
        REQUIRE_DISPLAY();
        leaver = &engine.scene().createObject("Leaver").addComponent<Leaver>();
        options.width = 180;
        options.height = 320;
    }
};

TEST_F(DesktopAppTest, RunsUntilTheGameQuitsAndSavesTheSettings) {
    leaver->quitOn = 3;
    DesktopApp app(engine, options);
    int hookCalls = 0;
    uint64_t framesBeforeHook = 99;
    const int status = app.run([&](Engine& e) {
        ++hookCalls;
        framesBeforeHook = e.time().frameCount();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(framesBeforeHook, 0u);
    EXPECT_EQ(leaver->updates, 3);
    EXPECT_EQ(engine.screenSize(), (Vec2{180, 320}));

    std::ifstream file(settingsPath);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("\"Best score\": 12"), std::string::npos) << text.str();
}

TEST_F(DesktopAppTest, StatsEndWithAFigureForTheWholeRun) {
    leaver->quitOn = 4;
    options.stats = true;
    DesktopApp app(engine, options);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app.run(), 0);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("frame stats for the whole run: 2 frames in "), std::string::npos)
        << printed << "(the first is start-up; the frame that quits is not displayed)";
    EXPECT_NE(printed.find(", after a first frame of "), std::string::npos) << printed;
}

TEST_F(DesktopAppTest, ClosingTheWindowIsTheGamesQuit) {
    DesktopApp app(engine, options);
    std::string error;
    ASSERT_TRUE(app.open(error)) << error;
    leaver->window = app.window();
    leaver->closeOn = 2;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(leaver->updates, 2);
    EXPECT_TRUE(engine.quitRequested());
}

TEST(DesktopPointer, WindowCoordinatesBecomeFramebufferPixelsFromTheLowerLeft) {
    struct Case {
        Vec2 cursor, window, framebuffer, expected;
    };
    const Case cases[] = {
        {{30, 40}, {180, 320}, {180, 320}, {30, 280}},
        {{0, 0}, {180, 320}, {180, 320}, {0, 320}},
        {{30, 40}, {180, 320}, {360, 640}, {60, 560}},  // a dense screen: two pixels a point
        {{30, 40}, {0, 0}, {360, 640}, {0, 0}},         // minimised
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowToFramebuffer(c.cursor, c.window, c.framebuffer), c.expected)
            << c.cursor.x << ", " << c.cursor.y;
}

}  // namespace
