// The board's API over HTTP against real server processes on loopback, on SQLite and on the
// PostgreSQL that ctest starts (scripts/board-pg.sh); the runs are real daily runs recorded here.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "board/Server.h"
#include "daily_runs.h"
#include "platform/replay.h"

namespace {

using json = nlohmann::json;

daily::Date date(const char* text) { return *daily::parseDate(text); }
std::string text(daily::Date d) { return daily::formatDate(d); }

using boardtest::dailyRun;

std::string randomPlayer() {
    static std::mt19937_64 g{std::random_device{}()};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(g()),
                  static_cast<unsigned long long>(g()));
    return buf;
}

// A ringshot-board process; stopped when this goes, and with the test if the test dies.
class Server {
  public:
    explicit Server(std::vector<std::string> args) {
        const std::string program = RINGSHOT_BINARY_DIR "/ringshot-board";
        args.insert(args.begin(), {program, "--port", "0"});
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
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        // Its first line names its port.
        std::string line;
        char c;
        pollfd p{out_, POLLIN, 0};
        while (::poll(&p, 1, 60000) > 0 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
        // "ringshot-board: http://HOST:PORT/ (...)"
        const std::string lead = "ringshot-board: http://";
        const size_t colon = line.find(':', lead.size());
        if (line.rfind(lead, 0) == 0 && colon != std::string::npos)
            port_ = std::atoi(line.c_str() + colon + 1);
    }
    ~Server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            // A clean stop (and, in the sanitizer build, nothing leaked).
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the board ended with status " << status;
        }
        if (out_ >= 0) ::close(out_);
    }
    bool up() const { return port_ > 0; }
    int port() const { return port_; }

    std::pair<int, json> get(const std::string& path, httplib::Headers* headers = nullptr) const {
        httplib::Client c("127.0.0.1", port_);
        auto r = c.Get(path);
        if (!r) return {0, json()};
        if (headers) *headers = r->headers;
        return {r->status, json::parse(r->body, nullptr, false)};
    }
    std::pair<int, json> post(const std::string& body, httplib::Headers* headers = nullptr) const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(60);
        auto r = c.Post("/v1/runs", body, "application/json");
        if (!r) return {0, json()};
        if (headers) *headers = r->headers;
        return {r->status, json::parse(r->body, nullptr, false)};
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

json runBody(const std::string& player, const std::string& name, daily::Date day,
             const platform::Replay& r) {
    return {{"player", player},
            {"name", name},
            {"date", text(day)},
            {"score", r.score},
            {"replay", platform::encodeReplayText(r)}};
}

// A folder of this test process's files, removed when it ends.
struct TempDir {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("ringshot-board-tests-" + std::to_string(::getpid()));
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::string tempFile(const std::string& name) {
    static TempDir temp;
    std::filesystem::create_directories(temp.dir);
    return (temp.dir / name).string();
}

// The fixture's PostgreSQL (scripts/board-pg.sh), if it could start one.
std::string postgresUrl() {
    const char* state = std::getenv("RINGSHOT_BOARD_POSTGRES");
    std::ifstream in(state ? state : "");
    std::string url;
    std::getline(in, url);
    return url;
}
const char* const kNoPostgres =
    "no PostgreSQL to test on: Debian's postgresql package is not installed, or the test runs "
    "outside ctest's fixture (BoardPostgres.Start)";

// The database a test's servers share: a new SQLite file, or the fixture's PostgreSQL.
class Board : public testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
            name = name.substr(0, name.find('/'));
            db_ = tempFile(name + ".sqlite");
            for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(db_ + tail);
            return;
        }
        db_ = postgresUrl();
        if (db_.empty()) GTEST_SKIP() << kNoPostgres;
    }
    std::vector<std::string> args(daily::Date today, std::vector<std::string> more = {}) const {
        // The limits a minute have a test of their own; these post more than a player would.
        std::vector<std::string> a = {"--db",
                                      db_,
                                      "--today",
                                      text(today),
                                      "--workers",
                                      "2",
                                      "--posts-per-minute",
                                      "0",
                                      "--address-posts-per-minute",
                                      "0"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    std::string db_;
};

std::string caseName(const testing::TestParamInfo<std::string>& info) { return info.param; }

TEST_P(Board, RanksEachPlayersBestAndServesItsReplay) {
    const daily::Date day = date("2026-12-24"), yesterday = date("2026-12-23");
    const platform::Replay some = dailyRun(day, 3), none = dailyRun(day, 0);
    ASSERT_GT(some.score, 0u) << "the aimed throws caught nothing";
    ASSERT_EQ(none.score, 0u);
    Server s(args(day));
    ASSERT_TRUE(s.up());
    const std::string a = randomPlayer(), b = randomPlayer(), c = randomPlayer();

    auto [st, r] = s.post(runBody(a, "  Ayşe  ", day, none).dump());
    ASSERT_EQ(st, 201) << r;
    EXPECT_EQ(r["rank"], 1);
    EXPECT_EQ(r["name"], "Ayşe") << "trimmed";
    const std::string aFirst = r["id"];
    std::tie(st, r) = s.post(runBody(b, "Bo", day, some).dump());
    ASSERT_EQ(st, 201) << r;
    EXPECT_EQ(r["rank"], 1);
    const std::string bId = r["id"];
    std::tie(st, r) = s.get("/v1/days/" + text(day) + "/players/" + a);
    EXPECT_EQ(st, 200);
    EXPECT_EQ(r["rank"], 2);
    // Stored as text, never run.
    std::tie(st, r) = s.post(runBody(c, "x' OR 1 --", day, none).dump());
    EXPECT_EQ(st, 201) << r;
    EXPECT_EQ(r["rank"], 3) << "a tie ranks the first kept first";

    // A lower run keeps the best; a tie keeps the first; a higher one replaces it.
    std::tie(st, r) = s.post(runBody(b, "Bo", day, none).dump());
    EXPECT_EQ(st, 200) << r;
    EXPECT_EQ(r["kept"], false);
    EXPECT_EQ(r["id"], bId);
    EXPECT_EQ(r["score"], some.score);
    std::tie(st, r) = s.post(runBody(b, "Bo again", day, some).dump());
    EXPECT_EQ(st, 200) << r;
    EXPECT_EQ(r["id"], bId);
    EXPECT_EQ(r["name"], "Bo");
    std::tie(st, r) = s.post(runBody(a, "Ayşe", day, some).dump());
    EXPECT_EQ(st, 201) << r;
    EXPECT_EQ(r["rank"], 2) << "level with Bo, who was first";
    EXPECT_NE(r["id"], aFirst);
    EXPECT_EQ(s.get("/v1/runs/" + aFirst).first, 404) << "a replaced run is gone";

    std::tie(st, r) = s.get("/v1/days/" + text(day) + "/top?n=3");
    ASSERT_EQ(st, 200);
    ASSERT_EQ(r["runs"].size(), 3u) << r;
    EXPECT_EQ(r["runs"][0]["name"], "Bo");
    EXPECT_EQ(r["runs"][1]["name"], "Ayşe");
    EXPECT_EQ(r["runs"][2]["name"], "x' OR 1 --");
    EXPECT_EQ(r["runs"][2]["rank"], 3);
    EXPECT_EQ(r["runs"][2]["score"], 0);
    EXPECT_EQ(r["runs"][0]["id"], bId);

    // The run to watch: the very replay that was posted.
    std::tie(st, r) = s.get("/v1/runs/" + bId);
    ASSERT_EQ(st, 200);
    platform::Replay back;
    std::string why;
    ASSERT_TRUE(platform::decodeReplayText(r["replay"].get<std::string>(), back, why)) << why;
    EXPECT_EQ(platform::encodeReplay(back), platform::encodeReplay(some));
    EXPECT_EQ(r["date"], text(day));

    // Yesterday's run is still taken, on its own day's board.
    std::tie(st, r) = s.post(runBody(a, "Ayşe", yesterday, dailyRun(yesterday, 0)).dump());
    EXPECT_EQ(st, 201) << r;
    EXPECT_EQ(r["rank"], 1);
    EXPECT_EQ(s.get("/v1/days/" + text(yesterday) + "/top").second["runs"].size(), 1u);
}

TEST_P(Board, RefusesBadRunsWithAReasonAndStoresNothing) {
    const daily::Date day = date("2026-12-20"), before = date("2026-12-19");
    const platform::Replay good = dailyRun(day, 0), some = dailyRun(day, 2);
    Server s(args(day));
    ASSERT_TRUE(s.up());
    const std::string p = randomPlayer();
    const json ok = runBody(p, "Ok", day, good);
    auto with = [&](const char* key, json value) {
        json j = ok;
        j[key] = std::move(value);
        return j.dump();
    };
    platform::Replay otherData = good;
    otherData.dataHash ^= 1;
    platform::Replay claimsMore = some;
    claimsMore.score += 3;
    json claimed = runBody(p, "Ok", day, claimsMore);
    std::string noise(3000, 'x');
    std::mt19937 g(5);
    for (char& ch : noise) ch = char(g());
    json missing = ok;
    missing.erase("date");

    const struct {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"malformed JSON", R"({"player": "ab)", 400},
        {"not an object", "[1, 2]", 400},
        {"random bytes", noise, 400},
        {"past the size cap", with("replay", std::string(6 << 20, 'A')), 413},
        {"a field missing", missing.dump(), 400},
        {"player of another type", with("player", 5), 400},
        {"name of another type", with("name", json::array({"a"})), 400},
        {"date of another type", with("date", 20261220), 400},
        {"score of another type", with("score", "0"), 400},
        {"replay of another type", with("replay", json::object()), 400},
        {"a player id too short", with("player", "abc"), 400},
        {"a name with a control character", with("name", "Ay\x01se"), 400},
        {"a name with an invisible character", with("name", "A\u200bB"), 400},
        {"a name of spaces", with("name", "   "), 400},
        {"a name too long", with("name", "abcdefghijklmnopq"), 400},
        {"an SQL-shaped name with signs names may not hold", with("name", "';DROP TABLE runs"),
         400},
        {"a date that is no date", with("date", "2026-13-01"), 400},
        {"a date before yesterday", with("date", text(date("2026-12-18"))), 422},
        {"tomorrow's date", with("date", text(date("2026-12-21"))), 422},
        {"another day's replay", runBody(p, "Ok", day, dailyRun(before, 0)).dump(), 422},
        {"a replay of other data", runBody(p, "Ok", day, otherData).dump(), 422},
        {"a score the replay does not end with", with("score", good.score + 5), 422},
        {"a replay that plays to less than it claims", claimed.dump(), 422},
        {"a replay of random text", with("replay", "Zm9vYmFy" + std::to_string(g()) + "-_x"), 400},
        {"a negative score", with("score", -1), 400},
    };
    for (const auto& c : cases) {
        auto [st, r] = s.post(c.body);
        EXPECT_EQ(st, c.status) << c.what << ": " << r;
        EXPECT_TRUE(r.is_object() && r["error"].is_string() && !r["error"].empty())
            << c.what << ": " << r;
    }
    EXPECT_EQ(s.get("/v1/health").first, 200) << "still answering";
    for (daily::Date d : {day, before}) {
        auto [st, r] = s.get("/v1/days/" + text(d) + "/top");
        EXPECT_EQ(st, 200);
        EXPECT_TRUE(r["runs"].empty()) << r;
    }
    EXPECT_EQ(s.get("/v1/days/" + text(day) + "/players/" + p).first, 404);
    // And the good run, after all that, is taken.
    EXPECT_EQ(s.post(ok.dump()).first, 201);
}

INSTANTIATE_TEST_SUITE_P(, Board, testing::Values("sqlite", "postgres"), caseName);

TEST(BoardServers, TwoOnOnePostgresShareOneBoard) {
    const std::string url = postgresUrl();
    if (url.empty()) GTEST_SKIP() << kNoPostgres;
    const daily::Date day = date("2026-12-16");
    std::vector<std::string> a = {"--db", url, "--today", text(day), "--workers", "1"};
    Server one(a);
    // The second reads through a "replica": the same database, by another connection.
    a.insert(a.end(), {"--read-db", url});
    Server two(a);
    ASSERT_TRUE(one.up() && two.up());
    const std::string p = randomPlayer(), q = randomPlayer();
    auto [st, r] = one.post(runBody(p, "One", day, dailyRun(day, 2)).dump());
    ASSERT_EQ(st, 201) << r;
    const std::string id = r["id"];
    std::tie(st, r) = two.get("/v1/days/" + text(day) + "/players/" + p);
    EXPECT_EQ(st, 200) << r;
    EXPECT_EQ(r["rank"], 1);
    EXPECT_EQ(r["id"], id);
    std::tie(st, r) = two.post(runBody(q, "Two", day, dailyRun(day, 0)).dump());
    EXPECT_EQ(r["rank"], 2) << r;
    EXPECT_EQ(one.get("/v1/runs/" + id).first, 200);
}

// A full queue answers at once, and a run past its time is cut off without stopping the board.
TEST(BoardLoad, AFullQueueAnswers503AndASlowRunIsCutOff) {
    const daily::Date day = date("2026-12-12");
    // Long enough to hold the one worker while the others arrive.
    const platform::Replay some = dailyRun(day, 8);
    const std::string db = tempFile("load.sqlite");
    std::filesystem::remove(db);
    {
        Server s({"--db", db, "--today", text(day), "--workers", "1", "--queue", "1"});
        ASSERT_TRUE(s.up());
        std::vector<std::thread> posts;
        std::vector<int> status(12);
        std::vector<std::string> retry(12);
        std::latch ready(std::ptrdiff_t(status.size()));
        std::vector<std::string> bodies;
        for (size_t i = 0; i < status.size(); ++i)
            bodies.push_back(runBody(randomPlayer(), "P", day, some).dump());
        for (size_t i = 0; i < status.size(); ++i)
            posts.emplace_back([&, i] {
                ready.arrive_and_wait();
                httplib::Headers h;
                status[i] = s.post(bodies[i], &h).first;
                if (auto it = h.find("Retry-After"); it != h.end()) retry[i] = it->second;
            });
        for (std::thread& t : posts) t.join();
        int busy = 0, taken = 0;
        for (size_t i = 0; i < status.size(); ++i) {
            if (status[i] == 503) {
                ++busy;
                EXPECT_FALSE(retry[i].empty()) << "a 503 says when to try again";
            }
            taken += status[i] == 201;
        }
        EXPECT_GT(busy, 0) << "twelve runs at once into one worker and a queue of one";
        EXPECT_GE(taken, 2) << testing::PrintToString(status);
        EXPECT_EQ(s.get("/v1/days/" + text(day) + "/top?n=20").second["runs"].size(),
                  size_t(taken));
    }
    std::filesystem::remove(db);
    Server slow({"--db", db, "--today", text(day), "--workers", "1", "--limit-ms", "1"});
    ASSERT_TRUE(slow.up());
    for (int i = 0; i < 2; ++i) {
        auto [st, r] = slow.post(runBody(randomPlayer(), "P", day, some).dump());
        EXPECT_EQ(st, 422) << r;
        EXPECT_NE(r["error"].get<std::string>().find("longer"), std::string::npos) << r;
    }
    EXPECT_EQ(slow.get("/v1/health").first, 200);
}

TEST(BoardRules, NamesAreTrimmedAndCountedInCharacters) {
    const struct {
        const char* raw;
        const char* kept;  // nullptr: refused
    } cases[] = {
        {"  Ayşe  ", "Ayşe"},
        {"ŞĞİÜÖÇışğüöçâîû", "ŞĞİÜÖÇışğüöçâîû"},    // 15 letters, 30 bytes
        {"İİİİİİİİİİİİİİİİ", "İİİİİİİİİİİİİİİİ"},  // 16
        {"İİİİİİİİİİİİİİİİİ", nullptr},            // 17
        {"a b", "a b"},
        {"Tab\there", nullptr},
        {"x\xc3", nullptr},          // cut UTF-8
        {"\xc0\xaf", nullptr},       // overlong
        {"e\xcc\x81", nullptr},      // a combining mark
        {"a\xe2\x80\x8e", nullptr},  // a left-to-right mark
        {"2×3", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string name;
        const std::string why = board::checkName(c.raw, name);
        if (c.kept) {
            EXPECT_EQ(why, "") << c.raw;
            EXPECT_EQ(name, c.kept) << c.raw;
        } else {
            EXPECT_NE(why, "") << c.raw;
        }
    }
}

TEST(BoardRules, TodayAndYesterdayWithAFewMinutesEitherSide) {
    const int64_t day = 20000, dayMs = 86400000, minute = 60000;
    const struct {
        int64_t now;
        bool accepted;
    } cases[] = {
        {day * dayMs - 5 * minute - 1, false},  // more than the grace before the day
        {day * dayMs - 5 * minute, true},       // a clock ahead, just before midnight
        {day * dayMs + dayMs / 2, true},        // the day itself
        {(day + 1) * dayMs + dayMs / 2, true},  // the next day: yesterday's board
        {(day + 2) * dayMs + 5 * minute - 1, true},
        {(day + 2) * dayMs + 5 * minute, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(board::dayAccepted(int32_t(day), c.now, 5), c.accepted) << c.now - day * dayMs;
}

// The page served beside the API: each file's prebuilt .br or .gz when the browser takes it.
TEST(BoardSite, ServesThePageWithItsCompressedFiles) {
    const std::string site = tempFile("site");
    std::filesystem::create_directories(site);
    std::ofstream(site + "/index.html") << "<p>page</p>";
    std::ofstream(site + "/main.js") << "plain";
    std::ofstream(site + "/main.js.br") << "BROTLI";
    std::ofstream(site + "/main.js.gz") << "GZIP";
    std::ofstream(tempFile("secret.txt")) << "secret";
    const std::string db = tempFile("site.sqlite");
    Server s({"--db", db, "--site", site, "--workers", "1"});
    ASSERT_TRUE(s.up());
    httplib::Client c("127.0.0.1", s.port());
    c.set_decompress(false);
    const struct {
        const char* path;
        const char* accept;
        int status;
        const char* body;
        const char* encoding;
    } cases[] = {
        {"/", "", 200, "<p>page</p>", ""},
        {"/main.js", "gzip, deflate, br", 200, "BROTLI", "br"},
        {"/main.js", "gzip", 200, "GZIP", "gzip"},
        {"/main.js", "br;q=0, gzip;q=0", 200, "plain", ""},
        {"/../secret.txt", "", 403, nullptr, ""},
        {"/%2e%2e/secret.txt", "", 403, nullptr, ""},
        {"/missing.js", "", 404, nullptr, ""},
    };
    for (const auto& k : cases) {
        httplib::Headers h;
        if (*k.accept) h.emplace("Accept-Encoding", k.accept);
        auto r = c.Get(k.path, h);
        ASSERT_TRUE(r) << k.path;
        EXPECT_EQ(r->status, k.status) << k.path << " " << k.accept;
        if (k.body) {
            EXPECT_EQ(r->body, k.body) << k.path << " " << k.accept;
        }
        EXPECT_EQ(r->get_header_value("Content-Encoding"), k.encoding) << k.path << " " << k.accept;
    }
    EXPECT_EQ(s.get("/v1/health").first, 200) << "the API beside it";
}

}  // namespace
