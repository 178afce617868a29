// The window's network (cpp-httplib on its worker thread) against a real ringshot-board on
// loopback: a day's run posted from its loss menu gets its rank, the list shows it, and a board
// that is not there is a network error the run waits through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "game/board/DailyBoard.h"
#include "platform/net/http_client.h"
#include "scenario/script.h"
#include "scene/headless/HeadlessSession.h"
#include "testkit/board_process.h"

namespace {

using scenario::kPlayToLoss;
using scenario::play;

namespace fs = std::filesystem;

// A ringshot-board on a free loopback port, on a database in `dir`; stopped with the test.
struct Board {
    Board(const fs::path& dir, const std::string& today)
        : process(kProgram,
                  {"--workers", "1", "--today", today, "--db", (dir / "board.sqlite").string()}) {}
    static bool built() { return fs::exists(kProgram); }
    std::string url() const { return process.up() ? process.url() : std::string(); }
    void stop() { process.stop(); }
    static constexpr const char* kProgram = RINGSHOT_BINARY_DIR "/ringshot-board";
    testkit::BoardProcess process;
};

struct Device {
    fs::path dir = fs::temp_directory_path() / ("ringshot-live-" + std::to_string(getpid()));
    Device() { fs::create_directories(dir); }
    ~Device() { fs::remove_all(dir); }
};

// `link`: the day's run from the start (a day's link), else the day is the entry's to begin.
std::unique_ptr<ringshot::HeadlessSession> open(const Device& d, const std::string& address,
                                                platform::HttpClient& net, bool link = true) {
    std::ofstream(d.dir / "settings.json")
        << nlohmann::json{{"Board address", address}, {"Board name", "Ayla"}}.dump();
    ringshot::HeadlessOptions o;
    o.seed = 1;
    o.settingsFile = (d.dir / "settings.json").string();
    o.today = daily::Date{2026, 12, 24};
    if (link) o.daily = o.today;
    auto s = std::make_unique<ringshot::HeadlessSession>(o);
    s->setHttp(&net);
    s->keepRuns(true);
    return s;
}

// Frames until nothing is in flight (the answers come on the client's own thread).
void settle(ringshot::HeadlessSession& s, platform::HttpClient& net) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        play(s, "frames 1\n");
    } while (net.inFlight() > 0 && std::chrono::steady_clock::now() < deadline);
    play(s, "frames 1\n");
}

}  // namespace

TEST(BoardLive, ADaysRunPostedToARealBoardGetsItsRankAndTheListShowsIt) {
    Device d;
    Board board(d.dir, "2026-12-24");
    if (!board.built()) GTEST_SKIP() << "no ringshot-board in this build";
    ASSERT_FALSE(board.url().empty());
    platform::ThreadedHttpClient net;
    auto s = open(d, board.url(), net);
    play(*s, kPlayToLoss);
    ASSERT_TRUE(s->click("PostBtnClick"));
    settle(*s, net);
    nlohmann::json b = s->state()["board"];
    EXPECT_EQ(b["post"], "Rank 1 of 1");
    EXPECT_EQ(b["queued"], 0);
    const int score = s->state()["score"];

    play(*s, "run 6\nclick RestartBtnClick\nad close\nrun 4\n");
    ASSERT_TRUE(s->click("BoardBtnClick"));
    settle(*s, net);
    b = s->state()["board"];
    EXPECT_EQ(b["rows"], nlohmann::json::array({"1 Ayla " + std::to_string(score)}));
    play(*s, "board watch 1\n");
    settle(*s, net);
    const std::optional<std::string> run = s->takeBoardRun();
    ASSERT_TRUE(run);
    platform::Replay replay;
    std::string why;
    ASSERT_TRUE(platform::decodeReplayText(*run, replay, why)) << why;
    EXPECT_EQ(replay.score, static_cast<uint32_t>(score));
}

TEST(BoardLive, ADayBegunFromTheEntryAfterAnOrdinaryRunIsProvedAndRanked) {
    // The session's replay names no day: the board learns it by playing the run.
    Device d;
    Board board(d.dir, "2026-12-24");
    if (!board.built()) GTEST_SKIP() << "no ringshot-board in this build";
    platform::ThreadedHttpClient net;
    auto s = open(d, board.url(), net, false);
    play(*s, kPlayToLoss);
    ASSERT_TRUE(s->state()["ui"]["isLossMenuShowed"]);
    EXPECT_FALSE(s->click("PostBtnClick"));  // not a day's run
    play(*s, "run 6\nclick RestartBtnClick\nad close\nrun 4\nclick DailyBtnClick\n");
    ASSERT_TRUE(s->state()["daily"]["active"]);
    play(*s, kPlayToLoss);
    ASSERT_TRUE(s->click("PostBtnClick"));
    settle(*s, net);
    EXPECT_EQ(s->state()["board"]["post"], "Rank 1 of 1");
}

TEST(BoardLive, ABoardThatIsNotThereIsANetworkErrorAndTheRunWaits) {
    Device d;
    // A port nothing listens on: taken, then let go.
    Board gone(d.dir, "2026-12-24");
    if (!gone.built()) GTEST_SKIP() << "no ringshot-board in this build";
    const std::string address = gone.url();
    gone.stop();
    platform::ThreadedHttpClient net(1, 2);
    platform::HttpResponse seen;
    net.request({"GET", address + "/v1/health", {}},
                [&](const platform::HttpResponse& r) { seen = r; });
    for (int i = 0; i < 600 && net.inFlight() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        net.pump();
    }
    EXPECT_FALSE(seen.reached);
    EXPECT_EQ(seen.status, 0);
    EXPECT_FALSE(seen.error.empty());

    auto s = open(d, address, net);
    play(*s, kPlayToLoss);
    ASSERT_TRUE(s->click("PostBtnClick"));
    settle(*s, net);
    EXPECT_EQ(s->state()["board"]["post"], "Waiting for the network: it will be posted");
    EXPECT_EQ(s->state()["board"]["queued"], 1);
}
