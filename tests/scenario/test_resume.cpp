// Play after the pause menu's resume, through the command line: the field takes the finger at
// once, while the menu is still fading away.
#include <gtest/gtest.h>

#include <string>

#include "scenario/scenario.h"

TEST(Resume, APullRightAfterTheResumeThrows) {
    // On the second station after a clean first throw; a pull down throws the ball up.
    const std::string paused =
        "run 4\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\nclick PauseBtnClick\nrun 1\n"
        "click ResumeBtnClick\n";
    for (int k = 0; k <= 14; ++k) {
        auto r = scenario::run(paused + "frames " + std::to_string(k) +
                                   "\ndrag 1.4063 0.5 1.4063 -0.6 0.3\nframes 2\nstate\n",
                               scenario::traced());
        const std::string what = "a pull " + std::to_string(k) + " frames after the resume";
        EXPECT_EQ(r.lines("trace: audio start \"Throwing\"").size(), 2u) << what;
        EXPECT_EQ(r.last()["ball"]["simulated"], true) << what;
        EXPECT_TRUE(r.lines("error:").empty()) << what << "\n" << r.out;
    }
    // The leaving menu's own buttons no longer answer.
    auto r = scenario::run(paused + "click RestartBtnClick\n");
    EXPECT_TRUE(r.has("error: no reachable button RestartBtnClick")) << r.out;
}
