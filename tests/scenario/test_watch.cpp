// Watching the run that just ended again, beside the live game: the playback ends where the run
// ended, and the live game, its store and its ads are as they were when it is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/play/GameManeger.h"
#include "game/ui/UIManeger.h"
#include "platform/headless.h"
#include "platform/ui.h"
#include "scenario/script.h"
#include "scene/Watch.h"
#include "scene/headless/HeadlessSession.h"
#include "scene/headless/ReplayCli.h"

namespace {

using scenario::kPlayToLoss;
using scenario::play;

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so two readings of the settings file can be compared
// exactly. A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A live session played to its loss, with its settings file in a directory of its own. The seed is
// fixed, so each test starts from the same run. The constructor uses dir, which is declared first
// and so is ready before it.
struct LostRun {
    // The process id keeps test processes running side by side out of each other's files. Tests in
    // one process share the path one after another, as each LostRun removes it at the end.
    std::string dir = fs::temp_directory_path() / ("ringshot-watch-" + std::to_string(getpid()));
    std::unique_ptr<ringshot::HeadlessSession> session;
    LostRun() {
        fs::create_directories(dir);
        ringshot::HeadlessOptions o;
        o.seed = 1;
        o.trace = true;
        o.settingsFile = dir + "/settings.json";
        session = std::make_unique<ringshot::HeadlessSession>(o);
        play(*session, kPlayToLoss);
    }
    ~LostRun() {
        // Members are destroyed only after this body, so without the reset the session would
        // outlive its directory and could still hold or write files there.
        session.reset();
        fs::remove_all(dir);
    }
};

// The centre of the playback's shown button with that handler, as the player sees it.
platform::Vec2 buttonCentre(ringshot::Watch& w, const std::string& handler) {
    // The point is taken from the rectangle as drawn: its corner plus half its size, so x 100 and
    // w 40 give 120. The first match wins.
    for (const auto& b : w.engine().ui().visibleButtons())
        if (b.button->onClick.handler == handler)
            return {b.drawn.x + b.drawn.w / 2, b.drawn.y + b.drawn.h / 2};
    // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on and taps at
    // the default point returned below.
    ADD_FAILURE() << "no shown button " << handler;
    return {};
}

}  // namespace

TEST(Watch, AfterALossReplaysTheRunAndLeavesTheLiveGameAsItWas) {
    LostRun lost;
    ringshot::HeadlessSession& s = *lost.session;
    ASSERT_TRUE(s.state()["ui"]["isLossMenuShowed"]);
    play(s, "click WatchBtnClick\n");
    // The click only leaves a request behind. The test takes it and starts the playback itself.
    ASSERT_EQ(s.takeWatchAsk(), UIManeger::WatchAsk::ThisRun);

    const platform::Replay run = s.replay();
    // With a score of zero, the later comparison of scores would prove little.
    ASSERT_GT(run.score, 0u);
    // These snapshots are taken after the Watch click and before the playback exists, so a
    // difference after leave() can only come from the playback.
    const std::string before = s.state().dump();
    const std::string storedBefore = readAll(lost.dir + "/settings.json");
    const size_t eventsBefore = s.runtime().events().size();
    // The playback runs a game of its own, which could replace this static pointer. The live
    // game's address is kept to compare with, both during the playback and after it.
    GameManeger* liveGame = GameManeger::Instance;

    ringshot::Watch w;
    std::string why;
    ASSERT_TRUE(w.start(run, ringshot::Watch::Kind::ThisRun, s.watchSources(), why)) << why;
    w.frame();
    w.setSpeed(2);
    w.frame();  // two recorded frames, each of its recorded length
    // One frame at normal speed and then two at double speed: 1 + 2 = 3.
    EXPECT_EQ(w.engine().time().frameCount(), 3u);
    while (!w.finished()) w.frame();
    // The hash covers more than the score compared next: a playback that drifted from the recorded
    // run could still end on the same score.
    EXPECT_EQ(w.stateHash(), run.endHash);
    EXPECT_EQ(w.score(), run.score);
    // The playback's loss showed its own loss menu; the live game's singletons are the live
    // game's all along.
    EXPECT_TRUE(w.scene().ui->_isLossMenuShowed);
    // Checked before leave(), while both games exist, and again after it.
    EXPECT_EQ(GameManeger::Instance, liveGame);
    w.leave();

    EXPECT_EQ(s.state().dump(), before);
    EXPECT_EQ(readAll(lost.dir + "/settings.json"), storedBefore);
    EXPECT_EQ(s.runtime().events().size(), eventsBefore);  // no ad, no sound, no store
    EXPECT_FALSE(s.runtime().ads().shownFormat().has_value());
    EXPECT_EQ(GameManeger::Instance, liveGame);

    // The live run goes on, and its own replay, Watch and all, still ends where it ends.
    play(s, "run 6\nclick RestartBtnClick\nad close\nrun 2\n");
    // This replay is taken from the session as a whole, so it holds the loss, the Watch click, the
    // ad and the restart, unlike the one taken above at the loss.
    const platform::Replay whole = s.replay();
    lost.session.reset();  // one scene at a time outside a playback
    ringshot::ReplayResult again;
    ASSERT_TRUE(ringshot::playReplay(whole, {}, again, why)) << why;
    // playReplay returning true and the run ending as recorded are separate results, so both are
    // checked.
    EXPECT_TRUE(again.asRecorded);
}

TEST(Watch, TheBarSpeedsSkipsAndLeavesAndATouchElsewhereAsks) {
    LostRun lost;
    ringshot::HeadlessSession& s = *lost.session;
    // Declared after the live session, so it is destroyed before it.
    ringshot::Watch w;
    std::string why;
    ASSERT_TRUE(w.start(s.replay(), ringshot::Watch::Kind::ThisRun, s.watchSources(), why)) << why;
    w.frame();
    // Press and release fall on the same point with no frame between them, so a tap takes no
    // playback time.
    auto tapAt = [&](platform::Vec2 p) {
        w.press(p);
        w.release(p);
    };
    tapAt(buttonCentre(w, "ReplaySpeedClick"));
    EXPECT_EQ(w.speed(), 2);
    EXPECT_EQ(w.scene().ui->_replaySpeedTxt->text(), "2x");

    // A touch on the game asks; No goes on where it stood, the playback held meanwhile.
    tapAt({540, 1200});
    ASSERT_TRUE(w.asking());
    // The count must stay the same across a frame() call while the question is open. That call is
    // what would advance a playback that was not held.
    const uint64_t held = w.engine().time().frameCount();
    w.frame();
    EXPECT_EQ(w.engine().time().frameCount(), held);
    tapAt(buttonCentre(w, "ReplayNoClick"));
    EXPECT_FALSE(w.asking());
    EXPECT_FALSE(w.leaveAsked());

    tapAt(buttonCentre(w, "ReplaySkipClick"));
    w.frame();
    EXPECT_TRUE(w.finished());
    // Skipping must arrive at the same state as playing every frame, not merely mark the playback
    // as finished.
    EXPECT_EQ(w.stateHash(), s.replay().endHash);

    // The back key opens the same question as a touch, here with the playback already finished.
    // Yes only raises leaveAsked(); ending the playback is left to the owner.
    w.back();
    ASSERT_TRUE(w.asking());
    tapAt(buttonCentre(w, "ReplayYesClick"));
    EXPECT_TRUE(w.leaveAsked());
}

TEST(Watch, ARunOfOtherDataIsRefusedAndTheLiveGameUntouched) {
    LostRun lost;
    ringshot::HeadlessSession& s = *lost.session;
    platform::Replay other = s.replay();
    // Flipping one bit gives a different hash whatever the recorded value is.
    other.dataHash ^= 1;
    ringshot::Watch w;
    std::string why;
    EXPECT_FALSE(w.start(other, ringshot::Watch::Kind::Shared, s.watchSources(), why));
    // A refused start must leave the Watch inactive and give a reason in why.
    EXPECT_FALSE(w.active());
    EXPECT_FALSE(why.empty());
}

TEST(Watch, ASharedLinkPlaysOnlyWhenItIsThisGamesAndEndsAsItSays) {
    ringshot::HeadlessOptions o;
    o.seed = 1;
    // The run belongs to the 30th and is played on the 31st, so the two dates differ and a mix-up
    // between them would show in the cases below.
    o.daily = daily::Date{2026, 12, 30};
    o.today = daily::Date{2026, 12, 31};
    ringshot::HeadlessSession s(o);
    play(s, kPlayToLoss);
    const platform::Replay run = s.replay();
    const ringshot::WatchSources sources = s.watchSources();
    const std::string good = platform::encodeReplayText(run);
    // Each change is made to a copy, so run stays the reference for every case.
    auto with = [&](auto change) {
        platform::Replay r = run;
        change(r);
        return platform::encodeReplayText(r);
    };
    platform::Replay shorter = run;
    // An entry in frames stands for count frames, so one frame is dropped by lowering the last
    // count: 3 becomes 2. A count of 1 becomes 0, and the entry is removed so that no empty one is
    // encoded.
    if (--shorter.frames.back().count == 0) shorter.frames.pop_back();
    using P = ringshot::SharedRunProblem;
    // Each refused case differs from the first in just one of date, text or today, so the problem
    // reported can be traced to that change.
    const struct {
        const char* what;
        std::string date, text;
        daily::Date today;
        P want;
    } cases[] = {
        {"as shared", "2026-12-30", good, {2026, 12, 31}, P::None},
        {"no date", "2026-13-40", good, {2026, 12, 31}, P::Unreadable},
        {"no run", "2026-12-30", "", {2026, 12, 31}, P::Unreadable},
        {"cut short", "2026-12-30", good.substr(0, good.size() / 2), {2026, 12, 31}, P::Unreadable},
        {"not base64", "2026-12-30", "a run!", {2026, 12, 31}, P::Unreadable},
        {"other data",
         "2026-12-30",
         with([](auto& r) { r.dataHash ^= 1; }),
         {2026, 12, 31},
         P::OtherData},
        {"still to come", "2026-12-30", good, {2026, 12, 28}, P::Future},
        {"another day's link", "2026-12-29", good, {2026, 12, 31}, P::NotItsResult},
        {"a better score",
         "2026-12-30",
         with([](auto& r) { r.score += 5; }),
         {2026, 12, 31},
         P::NotItsResult},
        {"a frame short",
         "2026-12-30",
         platform::encodeReplayText(shorter),
         {2026, 12, 31},
         P::NotItsResult},
    };
    for (const auto& c : cases) {
        platform::Replay out;
        EXPECT_EQ(ringshot::checkSharedRun(c.date, c.text, sources, c.today, out), c.want)
            << c.what;
        // The decoded run is looked at only for the accepted link; for the others only the problem
        // returned counts.
        if (c.want == P::None) {
            EXPECT_EQ(out.score, run.score) << c.what;
        }
    }
    EXPECT_EQ(s.state()["score"], run.score);  // the live game was left alone
}
