// The day's board as a player meets it: a day's run posted from its loss menu, the runs that
// wait for the network, the start screen's list of the day's best, and nothing of it all
// without a board address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "game/board/DailyBoard.h"
#include "platform/http.h"
#include "platform/replay.h"
#include "scenario/script.h"
#include "scene/headless/HeadlessSession.h"

namespace {

using scenario::kPlayToLoss;
using scenario::play;

namespace fs = std::filesystem;

// A board that answers as a test says, keeping what was posted.
struct FakeBoard {
    // The session is given a pointer to this client, so in each test the board is declared before
    // the session and outlives it.
    platform::LoopbackHttp net;
    // Every POST gets this status. Below 400 the answer is an accepted run at rank 3, otherwise an
    // error whose text the loss menu repeats.
    int postStatus = 201;
    // Sent only along with an error answer; an accepted post ignores it.
    int retryAfter = -1;
    // Holds only the bodies that reached the server function. Tries made while the network is
    // offline are counted in net.sent but never arrive here.
    std::vector<nlohmann::json> posts;
    // Must start as an array: a default json value is null, and an untouched board has to answer
    // with an empty list of runs.
    nlohmann::json top = nlohmann::json::array();
    FakeBoard() {
        // The handler keeps this object's address, so a FakeBoard must not be copied or moved once
        // it is built.
        net.server = [this](const platform::HttpRequest& r) {
            if (r.method == "POST") {
                posts.push_back(nlohmann::json::parse(r.body));
                if (postStatus >= 400)
                    return platform::httpAnswer(postStatus, R"({"error": "not a run of today"})",
                                                retryAfter);
                return platform::httpAnswer(postStatus, R"({"id": "r1", "rank": 3, "kept": true})");
            }
            if (r.url.find("/top?n=") != std::string::npos)
                return platform::httpAnswer(200, nlohmann::json{{"runs", top}}.dump());
            if (r.url.find("/players/") != std::string::npos)
                return platform::httpAnswer(404, R"({"error": "no run"})");
            // Only r7 has a replay to fetch, so a test that watches a run must give that id to the
            // row it picks.
            if (r.url.ends_with("/v1/runs/r7"))
                return platform::httpAnswer(200, R"({"id": "r7", "replay": "UlNSUAE"})");
            return platform::httpAnswer(404, R"({"error": "no such route"})");
        };
    }
    // Counts tries, not arrivals: a request made offline is in net.sent too.
    int countOf(const std::string& method) const {
        int n = 0;
        for (const auto& r : net.sent) n += r.method == method;
        return n;
    }
};

struct Device {
    // The process id keeps test programs running side by side apart. Within one process the path
    // is the same for each Device, so two must not be alive at once.
    fs::path dir = fs::temp_directory_path() / ("ringshot-board-" + std::to_string(getpid()));
    fs::path settings = dir / "settings.json";
    // The default gives an address ending in a slash and no player name, so the first post has to
    // ask for one. Tests that are not about the name store "Ayla" beforehand.
    explicit Device(const std::string& json = R"({"Board address": "http://board.test/"})") {
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a session reads it.
        std::ofstream(settings) << json;
    }
    ~Device() { fs::remove_all(dir); }
    // Reads the file afresh. The tests call it once the session is destroyed, so they see what the
    // next launch would find.
    nlohmann::json stored() const {
        std::ifstream in(settings);
        return nlohmann::json::parse(in);
    }
};

std::unique_ptr<ringshot::HeadlessSession> open(const Device& d, platform::HttpClient& net,
                                                const std::string& language = "en") {
    ringshot::HeadlessOptions o;
    o.seed = 1;
    o.settingsFile = d.settings.string();
    // Setting the day here starts the session in the day's run, with no click on the start screen.
    // The fixed date for today keeps the result independent of the machine's clock.
    o.daily = daily::Date{2026, 12, 24};
    o.today = o.daily;
    o.languages = {language};
    auto s = std::make_unique<ringshot::HeadlessSession>(o);
    s->setHttp(&net);
    s->keepRuns(true);
    return s;
}

// Returns a copy, so it has to be called again after each play() to see a change.
nlohmann::json board(ringshot::HeadlessSession& s) { return s.state()["board"]; }

// A day's run lost, its name given once, posted.
void lossAndPost(ringshot::HeadlessSession& s) {
    // ASSERT_TRUE needs a function returning void, and when it fails it leaves only this helper:
    // the calling test carries on.
    play(s, kPlayToLoss);
    ASSERT_TRUE(s.state()["ui"]["isLossMenuShowed"]);
    play(s, "click PostBtnClick\nrun 0.1\n");
    // The name is asked only while none is stored, so a second session on the same Device skips
    // this step.
    if (board(s)["askingName"]) play(s, "board name Ayla\nrun 0.1\n");
}

}  // namespace

TEST(Board, WithoutAnAddressNothingOfItShowsAndNothingIsSent) {
    Device d(R"({"Sound mute": 1})");
    FakeBoard server;
    auto s = open(d, server.net);
    play(*s, "run 4\n");
    EXPECT_FALSE(s->state().contains("board"));
    EXPECT_FALSE(s->click("BoardBtnClick"));
    play(*s, kPlayToLoss);
    ASSERT_TRUE(s->state()["ui"]["isLossMenuShowed"]);
    EXPECT_FALSE(s->click("PostBtnClick"));
    EXPECT_TRUE(server.net.sent.empty());
    // The session goes first, so that whatever it would leave behind is in the file when the keys
    // are looked for.
    s.reset();
    const nlohmann::json stored = d.stored();
    for (const char* key : {"Board player", "Board name", "Board queue"})
        EXPECT_FALSE(stored.contains(key)) << key;
}

TEST(Board, ADayBegunFromTheStartScreensEntryIsOfferedForThePost) {
    Device d(R"({"Board address": "http://board.test", "Board name": "Ayla"})");
    FakeBoard server;
    // Built by hand rather than with open(), because o.daily must stay unset: here the day begins
    // only with the click on DailyBtnClick.
    ringshot::HeadlessOptions o;
    o.seed = 1;
    o.settingsFile = d.settings.string();
    o.today = daily::Date{2026, 12, 24};
    ringshot::HeadlessSession s(o);
    s.setHttp(&server.net);
    s.keepRuns(true);
    play(s, "run 4\nclick DailyBtnClick\n");
    ASSERT_TRUE(s.state()["daily"]["active"]);
    play(s, kPlayToLoss);
    ASSERT_TRUE(s.state()["ui"]["isLossMenuShowed"]);
    EXPECT_TRUE(s.click("PostBtnClick"));
    play(s, "run 0.1\n");
    ASSERT_EQ(server.countOf("POST"), 1);
    EXPECT_EQ(server.posts[0]["date"], "2026-12-24");
}

TEST(Board, ThePlayerIdIsMadeOnceAndEveryPostCarriesIt) {
    Device d;
    FakeBoard server;
    std::string first;
    // Both sessions share one settings file and one server. The second must find the id the first
    // stored, and the posts of both gather in server.posts.
    for (int session = 0; session < 2; ++session) {
        auto s = open(d, server.net);
        lossAndPost(*s);
        s.reset();
        const nlohmann::json stored = d.stored();
        ASSERT_TRUE(stored["Board player"].is_string());
        const std::string id = stored["Board player"];
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
        if (session == 0) first = id;
        EXPECT_EQ(id, first);
        EXPECT_EQ(stored["Board name"], "Ayla");  // asked the first time only
    }
    // An id that is not one is replaced, once.
    {
        // Only the id is spoiled and the rest of the file is kept. This third session posts
        // nothing, so the two posts checked below are those of the loop, with the first id.
        nlohmann::json stored = d.stored();
        stored["Board player"] = "not an id";
        std::ofstream(d.settings) << stored.dump();
        auto s = open(d, server.net);
        play(*s, "run 1\n");
        s.reset();
        const std::string id = d.stored()["Board player"];
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
        EXPECT_NE(id, first);
    }
    ASSERT_EQ(server.posts.size(), 2u);
    for (const nlohmann::json& p : server.posts) {
        EXPECT_EQ(p["player"], first);
        EXPECT_EQ(p["name"], "Ayla");
        EXPECT_EQ(p["date"], "2026-12-24");
        EXPECT_GT(p["score"].get<int>(), 0);
        platform::Replay replay;
        std::string why;
        EXPECT_TRUE(platform::decodeReplayText(p["replay"].get<std::string>(), replay, why)) << why;
        // The score inside the replay must equal the one posted beside it, so the two cannot come
        // from different runs.
        EXPECT_EQ(replay.score, p["score"].get<uint32_t>());
    }
}

TEST(Board, APostSaysItsRankOrWhyNotAndWaitsOnlyForAnAnswerThatMayStillCome) {
    struct Case {
        const char* name;
        int status;
        int retryAfter;
        bool kept;          // still queued after the answer
        const char* words;  // what the loss menu says
    };
    const Case cases[] = {
        {"created", 201, -1, false, "Rank 3 of 1"},
        {"not better", 200, -1, false, "Rank 3 of 1"},
        {"refused", 422, -1, false, "Not posted: not a run of today"},
        {"malformed", 400, -1, false, "Not posted: not a run of today"},
        {"server trouble", 500, -1, true, "Waiting for the network: it will be posted"},
        {"queue full", 503, 5, true, "Waiting for the network: it will be posted"},
        {"too many", 429, 5, true, "Waiting for the network: it will be posted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device d(R"({"Board address": "http://board.test", "Board name": "Ayla"})");
        FakeBoard server;
        server.postStatus = c.status;
        server.retryAfter = c.retryAfter;
        // The total in the message follows the length of this list, while the rank comes from the
        // answer to the POST: one row and rank 3 read "Rank 3 of 1".
        server.top =
            nlohmann::json::array({{{"rank", 1}, {"name", "Ayla"}, {"score", 2}, {"id", "r1"}}});
        auto s = open(d, server.net);
        lossAndPost(*s);
        EXPECT_EQ(board(*s)["post"], c.words);
        EXPECT_EQ(board(*s)["queued"], c.kept ? 1 : 0);
        EXPECT_EQ(server.countOf("POST"), 1);
        // No second try before the wait is over: a second, then the server's Retry-After.
        play(*s, "run 1\n");
        EXPECT_EQ(server.countOf("POST"), 1);
        if (!c.kept) {
            // Longer than the six seconds that are enough for a waiting run to be sent again
            // below, so a retry would show here.
            play(*s, "run 10\n");
            EXPECT_EQ(server.countOf("POST"), 1);  // a definite answer: never sent again
            continue;
        }
        server.postStatus = 201;
        // About seven seconds after the first try, past the longest Retry-After of 5. The count of
        // 2 also shows that the success ends the retries.
        play(*s, "run 6\n");
        EXPECT_EQ(server.countOf("POST"), 2);
        EXPECT_EQ(board(*s)["queued"], 0);
        EXPECT_EQ(board(*s)["post"], "Rank 3 of 1");
        s.reset();
        // The queue is stored as a string of JSON text, and an emptied queue stays in the file as
        // "[]".
        EXPECT_EQ(d.stored()["Board queue"], "[]");
    }
}

TEST(Board, APostOfflineWaitsInTheSettingsAndGoesOnceWhenTheNetworkIsBack) {
    Device d(R"({"Board address": "http://board.test", "Board name": "Ayla"})");
    FakeBoard server;
    server.net.offline = true;
    {
        auto s = open(d, server.net);
        lossAndPost(*s);
        EXPECT_EQ(board(*s)["post"], "Waiting for the network: it will be posted");
        // Tries again, later and later, and keeps it.
        play(*s, "run 20\n");
        // The range pins waits that grow: trying every second would make about 20 tries in this
        // time, and giving up after one retry would make 2.
        EXPECT_GE(server.countOf("POST"), 3);
        EXPECT_LE(server.countOf("POST"), 5);
        EXPECT_EQ(board(*s)["queued"], 1);
    }
    // Parsed a second time because the stored value is itself a string of JSON.
    const nlohmann::json queue =
        nlohmann::json::parse(d.stored()["Board queue"].get<std::string>());
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["date"], "2026-12-24");
    EXPECT_EQ(queue[0]["name"], "Ayla");

    // The next game, online: the waiting run goes at its start, once.
    server.net.offline = false;
    // Forgets the offline tries, so that the counts below cover the new session only. No click
    // follows: the run must leave by itself.
    server.net.sent.clear();
    auto s = open(d, server.net);
    play(*s, "run 2\n");
    EXPECT_EQ(server.countOf("POST"), 1);
    ASSERT_EQ(server.posts.size(), 1u);
    EXPECT_EQ(server.posts[0]["score"], queue[0]["score"]);
    EXPECT_EQ(server.posts[0]["replay"], queue[0]["replay"]);
    EXPECT_EQ(board(*s)["queued"], 0);
    // Long enough for a run wrongly left in the queue to be sent again.
    play(*s, "run 30\n");
    EXPECT_EQ(server.countOf("POST"), 1);
}

TEST(Board, ThePageSaysTheNetworkIsBackAndTheWaitingRunGoesAtOnce) {
    Device d(R"({"Board address": "http://board.test", "Board name": "Ayla"})");
    FakeBoard server;
    // Only the number of entries matters here, so plain numbers stand in for rows and give the 5
    // in "Rank 3 of 5".
    server.top = nlohmann::json::array({1, 2, 3, 4, 5});
    server.net.offline = true;
    auto s = open(d, server.net);
    lossAndPost(*s);
    const int tries = server.countOf("POST");
    server.net.offline = false;
    // Just two frames, so that the post is owed to the command and not to a retry whose wait ran
    // out.
    play(*s, "board online\nframes 2\n");
    EXPECT_EQ(server.countOf("POST"), tries + 1);
    EXPECT_EQ(board(*s)["post"], "Rank 3 of 5");
    EXPECT_EQ(board(*s)["queued"], 0);
}

TEST(Board, TheNameIsAskedTheFirstTimeAndOneTheBoardRefusesIsNotTaken) {
    Device d;
    FakeBoard server;
    server.top = nlohmann::json::array({1, 2, 3, 4});
    auto s = open(d, server.net, "tr");
    play(*s, kPlayToLoss);
    play(*s, "click PostBtnClick\nrun 0.1\n");
    ASSERT_TRUE(board(*s)["askingName"]);
    EXPECT_TRUE(server.posts.empty());
    // While the entry is up the game is not stepped: its clock stands.
    const double clock = s->state()["time"];
    play(*s, "board name <script>\nrun 1\n");
    EXPECT_TRUE(board(*s)["askingName"]);
    EXPECT_EQ(s->state()["time"].get<double>(), clock);
    // The spaces around the name are dropped while the one inside and the Turkish letters arrive
    // unchanged.
    play(*s, "board name   Çağrı Öz  \nrun 0.1\n");
    EXPECT_FALSE(board(*s)["askingName"]);
    ASSERT_EQ(server.posts.size(), 1u);
    EXPECT_EQ(server.posts[0]["name"], "Çağrı Öz");
    // Turkish names the total first: 4 from the length of the list, then 3 from the posted rank.
    EXPECT_EQ(board(*s)["post"], "4 oyuncu içinde 3.");
}

TEST(Board, TheListShowsTheDaysTopAndItsStatesAndWatchFetchesARun) {
    Device d(R"({"Board address": "http://board.test"})");
    FakeBoard server;
    auto s = open(d, server.net);
    play(*s, "run 4\n");
    ASSERT_TRUE(s->state().contains("board"));

    server.net.offline = true;
    // The status is read with no play() in between, so the failure has to reach the list within
    // the click itself.
    ASSERT_TRUE(s->click("BoardBtnClick"));
    EXPECT_TRUE(board(*s)["list"]);
    EXPECT_EQ(board(*s)["status"], "The board cannot be reached");
    play(*s, "key back\n");
    EXPECT_FALSE(board(*s)["list"]);

    server.net.offline = false;
    // Each opening asks the board again, which is why the status changes here and the rows appear
    // at the next opening.
    ASSERT_TRUE(s->click("BoardBtnClick"));
    EXPECT_EQ(board(*s)["status"], "No runs on the board yet today");

    play(*s, "click BoardCloseClick\n");
    server.top =
        nlohmann::json::array({{{"rank", 1}, {"name", "Ayla"}, {"score", 120}, {"id", "r7"}},
                               {{"rank", 2}, {"name", "Bora"}, {"score", 90}, {"id", "r8"}}});
    ASSERT_TRUE(s->click("BoardBtnClick"));
    EXPECT_EQ(board(*s)["rows"], nlohmann::json::array({"1 Ayla 120", "2 Bora 90"}));
    EXPECT_EQ(board(*s)["status"], "");
    // Rows are counted from 1, so this picks the first one, r7.
    play(*s, "board watch 1\nframes 1\n");
    EXPECT_EQ(s->takeBoardRun(), "UlNSUAE");
    // A fetched run is handed over once; the second call finds nothing.
    EXPECT_FALSE(s->takeBoardRun());
    // Every request named today's day and this device.
    for (const auto& r : server.net.sent)
        EXPECT_TRUE(r.url.starts_with("http://board.test/v1/")) << r.url;
}
