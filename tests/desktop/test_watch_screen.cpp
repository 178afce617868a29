// A Watch as the player sees it: the bar's buttons are drawn, uncovered and big enough for a
// thumb, and a shared run ends on its card with the score the playback reached.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "game/ui/UIManeger.h"
#include "platform/desktop/screenshot.h"
#include "platform/headless.h"
#include "platform/ui.h"
#include "scene/Watch.h"
#include "scene/headless/HeadlessSession.h"

namespace {

void play(ringshot::HeadlessSession& s, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        ASSERT_TRUE(s.execute(w, out, err)) << line << "\n" << err.str();
    }
}

// A daily run played to its loss on a phone's screen, its replay.
platform::Replay lostDailyRun(ringshot::HeadlessSession& s) {
    play(s,
         "run 4\ndrag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\n"
         "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 4\n");
    return s.replay();
}

ringshot::HeadlessOptions phone() {
    ringshot::HeadlessOptions o;
    o.seed = 1;
    o.pixels = true;
    o.screen = {1080, 1920};
    return o;
}

std::string shotPath(const char* name) { return std::string(RINGSHOT_BINARY_DIR) + "/" + name; }

}  // namespace

TEST(WatchScreen, TheBarsButtonsAreDrawnUncoveredAndAThumbHigh) {
    ringshot::HeadlessSession s(phone());
    const platform::Replay run = lostDailyRun(s);
    ringshot::Watch w;
    std::string why;
    ASSERT_TRUE(w.start(run, ringshot::Watch::Kind::ThisRun, s.watchSources(), why)) << why;
    for (int i = 0; i < 120; ++i) w.frame();
    std::set<std::string> seen;
    // A phone shows about 640 points over 1920 pixels: 44 points are 132 pixels.
    for (const auto& b : w.engine().ui().visibleButtons()) {
        seen.insert(b.button->onClick.handler);
        if (b.button->onClick.handler.rfind("Replay", 0) == 0) {
            EXPECT_GE(b.drawn.h, 132.f) << b.button->onClick.handler;
        }
    }
    for (const char* h : {"ReplaySpeedClick", "ReplaySkipClick", "ReplayLeaveClick"})
        EXPECT_TRUE(seen.count(h)) << h;
    EXPECT_TRUE(platform::renderScreenshot(w.engine(), 540, 960, shotPath("watch-bar.png"), why))
        << why;
}

TEST(WatchScreen, ASharedRunEndsOnItsCardWithThePlaybacksScore) {
    ringshot::HeadlessOptions o = phone();
    o.daily = daily::Date{2026, 12, 30};
    o.today = daily::Date{2027, 1, 1};
    ringshot::HeadlessSession s(o);
    const platform::Replay run = lostDailyRun(s);
    ringshot::Watch w;
    std::string why;
    ASSERT_TRUE(w.start(run, ringshot::Watch::Kind::Shared, s.watchSources(), why)) << why;
    w.skip();
    w.frame();
    ASSERT_TRUE(w.finished());
    EXPECT_EQ(w.scene().ui->_replayEndScoreTxt->text(), std::to_string(w.score()));
    EXPECT_EQ(w.score(), run.score);
    std::set<std::string> shown;
    for (const auto& b : w.engine().ui().visibleButtons()) shown.insert(b.button->onClick.handler);
    EXPECT_TRUE(shown.count("ReplayPlayDayClick"));
    EXPECT_TRUE(shown.count("ReplayLeaveClick"));
    EXPECT_FALSE(shown.count("ReplaySkipClick"));  // nothing left to skip
    EXPECT_TRUE(
        platform::renderScreenshot(w.engine(), 540, 960, shotPath("watch-shared-end.png"), why))
        << why;
}
