// The window's network (cpp-httplib on its worker thread) against a real ringshot-board on
// loopback: a day's run posted from its loss menu gets its rank, the list shows it, and a board
// that is not there is a network error the run waits through.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "game/board/DailyBoard.h"
#include "platform/net/http_client.h"
#include "scene/headless/HeadlessSession.h"

namespace {

namespace fs = std::filesystem;

const char* kPlayToLoss =
    "run 4\n"
    "drag -1.4063 -0.5 -2.7063 -1.2 0.3\nrun 3\n"
    "drag 1.4063 0.5 1.4063 2.5 0.3\nrun 4\n";

// A ringshot-board on a free loopback port, on a database in `dir`; stopped with the test.
class Board {
  public:
    Board(const fs::path& dir, const std::string& today) {
        program_ = RINGSHOT_BINARY_DIR "/ringshot-board";
        if (!fs::exists(program_)) return;
        std::vector<std::string> args = {program_,    "--port", "0",
                                         "--workers", "1",      "--today",
                                         today,       "--db",   (dir / "board.sqlite").string()};
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program_.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        std::string line;  // "ringshot-board: http://127.0.0.1:PORT/ (...)"
        char c;
        pollfd p{out_, POLLIN, 0};
        while (::poll(&p, 1, 60000) > 0 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
        const size_t at = line.find("http://");
        const size_t end = line.find('/', at == std::string::npos ? 0 : at + 7);
        if (at != std::string::npos && end != std::string::npos) url_ = line.substr(at, end - at);
    }
    ~Board() { stop(); }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }
    bool built() const { return fs::exists(program_); }
    const std::string& url() const { return url_; }

  private:
    std::string program_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::string url_;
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

void play(ringshot::HeadlessSession& s, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.empty()) continue;
        ASSERT_TRUE(s.execute(w, out, err)) << line;
    }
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
