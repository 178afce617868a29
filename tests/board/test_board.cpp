// The board's API over HTTP against real server processes on loopback, on SQLite and on the
// PostgreSQL that ctest starts (scripts/board-pg.sh); the runs are real daily runs recorded here.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "board/Server.h"
#include "daily_runs.h"
#include "platform/replay.h"
#include "testkit/board_process.h"

namespace {

using json = nlohmann::json;

// Dereferences the parsed result unchecked, so it takes only literals that are real dates; a date
// meant to be refused is written into the request as text instead.
daily::Date date(const char* text) { return *daily::parseDate(text); }
std::string text(daily::Date d) { return daily::formatDate(d); }

using boardtest::dailyRun;

// Joins two 64-bit draws as 32 hex digits, which with the terminator fit the 40-byte buffer. New
// ids on each call keep a repeated run on a kept database from meeting its own earlier players,
// whose best runs would turn a 201 into a 200.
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
    // The members are declared process first, port second, and are built in that order; the port
    // is read from a process object that already exists.
    explicit Server(std::vector<std::string> args)
        : process_(RINGSHOT_BINARY_DIR "/ringshot-board", std::move(args)),
          port_(process_.port()) {}
    // Stopping here makes each test that drops a Server check its shutdown as well. A status of -1
    // is passed over as holding no exit to decode; any other must be a normal exit with code 0, so
    // an end by a signal fails the test too.
    ~Server() {
        const int status = process_.stop();
        // A clean stop (and, in the sanitizer build, nothing leaked).
        if (status != -1) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the board ended with status " << status;
        }
    }
    // Tests assert this before the first request: with no port, every later call would fail for a
    // reason that says nothing about the board.
    bool up() const { return port_ > 0; }
    int port() const { return port_; }
    void kill9() { process_.kill9(); }

    // `headers`: the answer's; `send`: the request's own.
    std::pair<int, json> get(const std::string& path, httplib::Headers* headers = nullptr,
                             const httplib::Headers& send = {}) const {
        // A client of its own for each call, so several threads may post through one Server
        // without sharing a connection.
        httplib::Client c("127.0.0.1", port_);
        auto r = c.Get(path, send);
        // 0 is no HTTP status, so it stands for "no answer at all", such as a refused or broken
        // connection. The kill test counts its runs in flight by it.
        if (!r) return {0, json()};
        if (headers) *headers = r->headers;
        // With exceptions off, a body that is not JSON becomes a discarded value and the test
        // fails on its expectations, not on a throw. It is no object, so check that before
        // indexing it by key.
        return {r->status, json::parse(r->body, nullptr, false)};
    }
    std::pair<int, json> post(const std::string& body, httplib::Headers* headers = nullptr,
                              const httplib::Headers& send = {}) const {
        httplib::Client c("127.0.0.1", port_);
        // The answer can come late, after a wait in the queue and the replay being played, so the
        // client waits up to 60 seconds before it reports 0.
        c.set_read_timeout(60);
        auto r = c.Post("/v1/runs", send, body, "application/json");
        if (!r) return {0, json()};
        if (headers) *headers = r->headers;
        return {r->status, json::parse(r->body, nullptr, false)};
    }
    // Returns 0 and leaves `headers` as it was when there is no answer; otherwise the headers are
    // replaced whole.
    int options(const std::string& path, const httplib::Headers& send,
                httplib::Headers& headers) const {
        httplib::Client c("127.0.0.1", port_);
        auto r = c.Options(path, send);
        if (!r) return 0;
        headers = r->headers;
        return r->status;
    }

  private:
    testkit::BoardProcess process_;
    int port_ = 0;
};

// The score is taken from the replay, so the two agree unless a test sets one of them apart. The
// result is a JSON value that a test can still alter before it calls dump().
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
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("ringshot-board-tests-" + std::to_string(::getpid()));
    ~TempDir() {
        // The overload with an error code is used because a throw from a destructor would end the
        // process; a folder that cannot be removed is just left.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Gives a path and makes only the folder, not the file. The static folder object lives until the
// process exits, so paths stay usable across tests, and the same name gives the same file: a test
// that needs a new database removes the old one first.
std::string tempFile(const std::string& name) {
    static TempDir temp;
    std::filesystem::create_directories(temp.dir);
    return (temp.dir / name).string();
}

// The fixture's PostgreSQL (scripts/board-pg.sh), if it could start one.
std::string postgresUrl() {
    // The variable names a state file whose first line is the database's URL. With no variable or
    // no such file the stream does not open, getline reads nothing, and the empty URL tells
    // callers to skip.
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
    // Runs once for each test and parameter. A skip raised here also keeps the test's body from
    // running.
    void SetUp() override {
        if (GetParam() == "sqlite") {
            // A parameterised test's name ends in its parameter, as in
            // "ExportsADaysRunsAsReplayFiles/sqlite"; the slash would read as a folder in a path,
            // so the name is cut there.
            std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
            name = name.substr(0, name.find('/'));
            db_ = tempFile(name + ".sqlite");
            // SQLite's write-ahead log and shared-memory files go with the database: a log left
            // from an earlier database must not be met by a new one of the same name.
            for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(db_ + tail);
            return;
        }
        db_ = postgresUrl();
        if (db_.empty()) GTEST_SKIP() << kNoPostgres;
    }
    // Pins the server's day with --today, so which dates it takes does not depend on when the
    // tests run.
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
    // A file path or a PostgreSQL URL, both passed as --db. It stays the same for the whole test,
    // so a second server or an export finds what the first one stored.
    std::string db_;
};

// The parameter itself is the suffix of the test's name, so it may hold only letters, digits and
// underscores, as GoogleTest requires.
std::string caseName(const testing::TestParamInfo<std::string>& info) { return info.param; }

// The ranks below are absolute, so they hold only while nothing else has posted to these two days.
// On PostgreSQL the tests share one database, so each test there keeps to dates of its own.
TEST_P(Board, RanksEachPlayersBestAndServesItsReplay) {
    const daily::Date day = date("2026-12-24"), yesterday = date("2026-12-23");
    // A run of no throws is still a whole, valid run that ends with score 0. It gives a low score
    // to set against the aimed one.
    const platform::Replay some = dailyRun(day, 3), none = dailyRun(day, 0);
    // If the aimed run scored 0 too, the steps below about lower and higher runs would all be ties
    // and prove nothing.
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
    // The first player's run has not changed, but Bo's higher one now stands above it: 1 at the
    // time of the post, 2 when asked again.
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
    // The same score again is no improvement, so the new name is not taken over either.
    std::tie(st, r) = s.post(runBody(b, "Bo again", day, some).dump());
    EXPECT_EQ(st, 200) << r;
    EXPECT_EQ(r["id"], bId);
    EXPECT_EQ(r["name"], "Bo");
    // A better run is stored under a new id and ranks by when it was kept: it equals Bo's score
    // but came later, so it is second, and the third player drops to the end with 0.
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
    // Both sides are encoded again to bytes and compared, which covers everything the encoding
    // carries and not the score alone.
    ASSERT_TRUE(platform::decodeReplayText(r["replay"].get<std::string>(), back, why)) << why;
    EXPECT_EQ(platform::encodeReplay(back), platform::encodeReplay(some));
    EXPECT_EQ(r["date"], text(day));

    // Yesterday's run is still taken, on its own day's board.
    std::tie(st, r) = s.post(runBody(a, "Ayşe", yesterday, dailyRun(yesterday, 0)).dump());
    EXPECT_EQ(st, 201) << r;
    EXPECT_EQ(r["rank"], 1);
    // The player already has a run on the other day; a count of one here and the rank of 1 above
    // show that days do not mix.
    EXPECT_EQ(s.get("/v1/days/" + text(yesterday) + "/top").second["runs"].size(), 1u);
}

TEST_P(Board, RefusesBadRunsWithAReasonAndStoresNothing) {
    const daily::Date day = date("2026-12-20"), before = date("2026-12-19");
    const platform::Replay good = dailyRun(day, 0), some = dailyRun(day, 2);
    Server s(args(day));
    ASSERT_TRUE(s.up());
    const std::string p = randomPlayer();
    // The one body that would be accepted. The cases mostly change a single thing in it, and it is
    // posted last, unchanged, to show that the refusals came from the changes and not from the
    // base.
    const json ok = runBody(p, "Ok", day, good);
    // Works on a copy, so the cases do not build on one another.
    auto with = [&](const char* key, json value) {
        json j = ok;
        j[key] = std::move(value);
        return j.dump();
    };
    platform::Replay otherData = good;
    // Flipping one bit is sure to give another hash, whatever the real one is.
    otherData.dataHash ^= 1;
    platform::Replay claimsMore = some;
    // The replay's own score and the body's are raised together, so they still agree with each
    // other and only playing the replay shows the difference. The case that changes the body's
    // score alone tests the cheaper comparison.
    claimsMore.score += 3;
    json claimed = runBody(p, "Ok", day, claimsMore);
    std::string noise(3000, 'x');
    // A fixed seed, so the random bytes are the same in each run and a failure can be repeated.
    std::mt19937 g(5);
    for (char& ch : noise) ch = char(g());
    json missing = ok;
    missing.erase("date");

    // The statuses fall into three groups: 400 for a body that is badly formed or has a field of
    // the wrong type or shape, 413 for one that is too big (6 << 20 is 6 MiB of text), and 422 for
    // a well-formed run that the board will not take.
    const struct {
        const char* what;
        std::string body;
        int status;
        const char* reason = nullptr;  // where the status alone could hide another refusal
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
        // Its replay names no day, so it is played before it is refused.
        {"an ordinary run's replay", runBody(p, "Ok", day, dailyRun(day, 2, true)).dump(), 422,
         "the replay is not of that day's run"},
        {"a replay of other data", runBody(p, "Ok", day, otherData).dump(), 422},
        {"a score the replay does not end with", with("score", good.score + 5), 422},
        {"a replay that plays to less than it claims", claimed.dump(), 422},
        {"a replay of random text", with("replay", "Zm9vYmFy" + std::to_string(g()) + "-_x"), 400},
        {"a negative score", with("score", -1), 400},
    };
    for (const auto& c : cases) {
        auto [st, r] = s.post(c.body);
        EXPECT_EQ(st, c.status) << c.what << ": " << r;
        // The object check comes first because indexing any other kind of JSON value by a key
        // would throw and end the loop before the remaining cases.
        EXPECT_TRUE(r.is_object() && r["error"].is_string() && !r["error"].empty())
            << c.what << ": " << r;
        if (c.reason) {
            EXPECT_EQ(r.value("error", ""), c.reason) << c.what;
        }
    }
    EXPECT_EQ(s.get("/v1/health").first, 200) << "still answering";
    // Both days are looked at because the replays used above belong to either of them.
    for (daily::Date d : {day, before}) {
        auto [st, r] = s.get("/v1/days/" + text(d) + "/top");
        EXPECT_EQ(st, 200);
        EXPECT_TRUE(r["runs"].empty()) << r;
    }
    EXPECT_EQ(s.get("/v1/days/" + text(day) + "/players/" + p).first, 404);
    // And the good run, after all that, is taken.
    EXPECT_EQ(s.post(ok.dump()).first, 201);
}

// Posts from many players at once; the server is killed -9 among them and started again on
// its database: every run it acknowledged is there, once, and at most the runs then in flight
// besides.
TEST_P(Board, AServerKilledMidLoadKeepsEveryAcknowledgedRunOnce) {
    const daily::Date day = date("2026-12-08");
    // Everyone posts the same run of score 0, which is quick to play; the players and the ids the
    // board gives are what tell the stored runs apart.
    const platform::Replay run = dailyRun(day, 0);
    // Bodies are made beforehand, in the order of the players, so index i means the same player in
    // both and the threads spend their time posting.
    std::vector<std::string> players(4000), bodies;
    for (std::string& p : players) {
        p = randomPlayer();
        bodies.push_back(runBody(p, "K", day, run).dump());
    }
    // Guards `acked`, which the posting threads write while the main thread watches its size.
    std::mutex m;
    std::map<std::string, std::string> acked;  // player: the run id of their 201
    std::atomic<size_t> next{0};
    std::atomic<int> unanswered{0};
    {
        Server s(args(day));
        ASSERT_TRUE(s.up());
        std::vector<std::thread> posters;
        for (int t = 0; t < 8; ++t)
            posters.emplace_back([&] {
                // next++ hands each index to one thread only. A thread that finds the list used up
                // has still raised the counter, so it can end above the number of players; the
                // loop that checks the result limits it for that reason.
                for (size_t i; (i = next++) < players.size();) {
                    auto [st, r] = s.post(bodies[i]);
                    // The server went away during this post, so its run may or may not be stored.
                    // The thread stops at its first such post, so at most eight can be counted
                    // here.
                    if (st == 0) {
                        ++unanswered;
                        return;
                    }
                    std::lock_guard<std::mutex> lock(m);
                    if (st == 201) acked[players[i]] = r["id"];
                }
            });
        // Waits up to 30 seconds (3000 times 10 ms) for 40 acknowledged runs, so that the kill
        // lands under load and there is something to lose.
        for (int i = 0; i < 3000; ++i) {
            {
                std::lock_guard<std::mutex> lock(m);
                if (acked.size() >= 40) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Killed while the threads are still posting; joining them first would leave no run in
        // flight. They are joined before the block ends because they use the server object by
        // reference.
        s.kill9();
        for (std::thread& t : posters) t.join();
    }
    ASSERT_GE(acked.size(), 40u);
    Server again(args(day));
    ASSERT_TRUE(again.up());
    std::set<std::string> ids;
    size_t besides = 0;
    // Only players whose index was handed out can have posted; asking for the rest would tell
    // nothing.
    for (size_t i = 0; i < std::min(next.load(), players.size()); ++i) {
        auto [st, r] = again.get("/v1/days/" + text(day) + "/players/" + players[i]);
        if (auto it = acked.find(players[i]); it != acked.end()) {
            EXPECT_EQ(st, 200) << "an acknowledged run is lost";
            EXPECT_EQ(r["id"], it->second);
            EXPECT_EQ(again.get("/v1/runs/" + it->second).first, 200);
        } else {
            // Adds 1 for a stored run that no 201 was seen for. Such a run is allowed only if its
            // post went unanswered, which the last check compares.
            besides += st == 200;
        }
        if (st == 200) {
            // insert reports false for an id seen before, so one stored run cannot stand for two
            // players.
            EXPECT_TRUE(ids.insert(r["id"].get<std::string>()).second) << "stored twice";
        }
    }
    EXPECT_LE(besides, size_t(unanswered))
        << "runs kept that were neither acknowledged nor in flight";
}

// A day's stored runs as replay files that the game's own check plays to their end.
TEST_P(Board, ExportsADaysRunsAsReplayFiles) {
    const daily::Date day = date("2026-12-04");
    std::set<std::string> kept;
    std::string otherDay;
    {
        // The inner block ends the server before the export, so the export reads what was stored
        // from the database and not from a running board.
        Server s(args(day));
        ASSERT_TRUE(s.up());
        for (int throws : {0, 2}) {
            auto [st, r] = s.post(runBody(randomPlayer(), "E", day, dailyRun(day, throws)).dump());
            ASSERT_EQ(st, 201) << r;
            // An exported file is named by the run's id with .rsr after it, so the answers to the
            // posts already tell which files to expect.
            kept.insert(r["id"].get<std::string>() + ".rsr");
        }
        auto [st, r] =
            s.post(runBody(randomPlayer(), "E", date("2026-12-03"), dailyRun(date("2026-12-03"), 0))
                       .dump());
        ASSERT_EQ(st, 201) << r;
        otherDay = r["id"].get<std::string>() + ".rsr";
    }
    const std::string dir = tempFile("export-" + GetParam());
    // Files left in the folder by an earlier export would otherwise be counted as this one's.
    std::filesystem::remove_all(dir);
    const std::string board = RINGSHOT_BINARY_DIR "/ringshot-board";
    // The command goes through a shell, so the database and folder are quoted: a PostgreSQL URL
    // may hold characters that the shell would act on.
    ASSERT_EQ(std::system((board + " --db '" + db_ + "' --export " + text(day) + " '" + dir +
                           "' >/dev/null")
                              .c_str()),
              0);
    std::set<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        files.insert(f.path().filename().string());
    // The day's runs (a database used before may hold more of that day), and no other day's.
    for (const std::string& k : kept) EXPECT_TRUE(files.count(k)) << k << " not exported";
    EXPECT_FALSE(files.count(otherDay)) << "another day's run exported";
    // Each exported file is played, not only those of this test, since every one of them has to be
    // a complete replay.
    for (const std::string& f : files)
        EXPECT_EQ(std::system((RINGSHOT_BINARY_DIR "/ringshot --replay-file '" + dir + "/" + f +
                               "' --verify >/dev/null")
                                  .c_str()),
                  0)
            << f << " does not play to its end as recorded";
    // The date has the right shape but February has no 30th, so checking the digits alone would
    // let it through.
    EXPECT_NE(
        std::system(
            (board + " --db '" + db_ + "' --export 2026-02-30 '" + dir + "' 2>/dev/null").c_str()),
        0)
        << "no such date";
    // Opening a SQLite database commonly creates it when it is absent. The export has to fail on
    // the missing file and also leave none behind.
    const std::string missing = tempFile("no-board.sqlite");
    EXPECT_NE(std::system((board + " --db '" + missing + "' --export " + text(day) + " '" + dir +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    EXPECT_FALSE(std::filesystem::exists(missing)) << "an export makes no board";
}

// The empty first argument leaves out the prefix, so the tests are named like
// Board.ExportsADaysRunsAsReplayFiles/sqlite. Each body runs once on SQLite and once on
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(, Board, testing::Values("sqlite", "postgres"), caseName);

// A PostgreSQL of the test's own, to stop and start again (scripts/board-pg.sh).
class OwnPostgres {
  public:
    // Starting the script is expected to leave the URL on the first line of the state file. If it
    // fails, the URL stays empty and the test asserts on that, since a constructor cannot return a
    // failure.
    OwnPostgres() : state_(tempFile("own-postgres.state")) {
        if (run("start") != 0) return;
        std::ifstream in(state_);
        std::getline(in, url_);
    }
    ~OwnPostgres() { run("stop"); }
    const std::string& url() const { return url_; }
    // The commands used are start, stop, pause and resume, all tied to one database by the state
    // file. Gives the raw status from std::system; 0 means the script succeeded.
    int run(const char* what) const {
        return std::system((RINGSHOT_SOURCE_DIR "/scripts/board-pg.sh " + std::string(what) + " '" +
                            state_ + "' >/dev/null")
                               .c_str());
    }

  private:
    std::string state_, url_;
};

// PostgreSQL restarted under two servers and a stream of posts: meanwhile the board answers
// 503 with Retry-After, never a 500, and after it both servers work again unrestarted.
TEST(BoardServers, APostgresRestartIsAnswered503AndOutlived) {
    // The shared PostgreSQL is asked for only to learn whether one can run here. It is not the one
    // paused below, because other tests depend on it.
    if (postgresUrl().empty()) GTEST_SKIP() << kNoPostgres;
    // Declared before the servers, so it is destroyed after them and they can shut down while
    // their database is still there.
    OwnPostgres pg;
    ASSERT_FALSE(pg.url().empty());
    const daily::Date day = date("2026-12-06");
    const platform::Replay run = dailyRun(day, 0);
    const std::vector<std::string> a = {"--db",
                                        pg.url(),
                                        "--today",
                                        text(day),
                                        "--workers",
                                        "1",
                                        "--posts-per-minute",
                                        "0",
                                        "--address-posts-per-minute",
                                        "0"};
    Server one(a), two(a);
    ASSERT_TRUE(one.up() && two.up());
    auto [st, r] = one.post(runBody(randomPlayer(), "Before", day, run).dump());
    ASSERT_EQ(st, 201) << r;
    const std::string before = r["id"];

    std::atomic<bool> stop{false};
    // Only the posting thread touches this until it is joined; after that the main thread reads it
    // without a lock.
    std::vector<std::pair<int, std::string>> seen;  // status, Retry-After
    std::thread load([&] {
        while (!stop) {
            httplib::Headers h;
            // A new player each time, so a working board answers 201 to each post. A repeated
            // player would get 200 for the tie.
            const int got = one.post(runBody(randomPlayer(), "During", day, run).dump(), &h).first;
            seen.emplace_back(got, h.count("Retry-After") ? h.find("Retry-After")->second : "");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_EQ(pg.run("pause"), 0);
    httplib::Headers h;
    // Asked of the second server, which has connections of its own and must notice the outage by
    // itself, for reads as well as posts.
    std::tie(st, r) = two.get("/v1/runs/" + before, &h);
    EXPECT_EQ(st, 503) << r;
    EXPECT_TRUE(h.count("Retry-After"));
    EXPECT_EQ(r["error"], "the board's database is not answering: try again") << "nothing more";
    std::tie(st, r) = two.post(runBody(randomPlayer(), "Down", day, run).dump(), &h);
    EXPECT_EQ(st, 503) << r;
    EXPECT_TRUE(h.count("Retry-After"));
    // Keeps the database down for a while longer, so the stream, which pauses 20 ms between posts,
    // meets the outage and gives the 503 answers counted below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(pg.run("resume"), 0);
    // Time for the first server to connect again while the stream goes on; the last answer seen is
    // expected to be a 201.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    // The join has to come before `seen` is read, as the thread may still be adding its last
    // answer.
    load.join();

    int busy = 0;
    for (const auto& [got, retry] : seen) {
        EXPECT_TRUE(got == 201 || got == 503) << got;
        if (got == 503) {
            EXPECT_FALSE(retry.empty()) << "a 503 says when to try again";
        }
        busy += got == 503;
    }
    EXPECT_GT(busy, 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, 201) << "the stream of posts goes on after the restart";
    // The run stored before the pause is still found through both servers, so the restart lost
    // nothing.
    for (const Server* s : {&one, &two}) {
        EXPECT_EQ(s->post(runBody(randomPlayer(), "After", day, run).dump()).first, 201);
        EXPECT_EQ(s->get("/v1/runs/" + before).first, 200);
    }
}

// CORS for the configured pages only; posts a minute per player and per address, the address
// being a trusted balancer's last hop.
TEST(BoardSecurity, OriginsAndLimitsAMinute) {
    const daily::Date day = date("2026-12-02");
    const platform::Replay run = dailyRun(day, 0);
    const std::string db = tempFile("security.sqlite");
    std::filesystem::remove(db);
    const std::string page = "https://ringshot.example";
    // Two a minute for a player and four for an address are small enough to reach with a few
    // posts. --trust-proxy lets the test choose its address by a header, since all its connections
    // come from loopback.
    Server s({"--db", db, "--today", text(day), "--workers", "1", "--origin", page, "--origin",
              "http://localhost:8080", "--posts-per-minute", "2", "--address-posts-per-minute", "4",
              "--trust-proxy"});
    // Has no --origin at all, to show that without one no page of another origin is allowed.
    Server plain({"--db", tempFile("security-plain.sqlite"), "--workers", "1"});
    ASSERT_TRUE(s.up() && plain.up());

    // A page not on the list still gets its GET answered with 200, only without the header, and
    // the browser then keeps the answer from the page. The preflight is refused outright with 403.
    // The origin ending in ".example.evil" begins with an allowed one, so comparing prefixes would
    // let it in.
    const struct {
        const Server* server;
        const char* method;
        const char* origin;
        int status;
        const char* allowed;  // Access-Control-Allow-Origin, "" for none
    } cors[] = {
        {&s, "GET", "https://ringshot.example", 200, "https://ringshot.example"},
        {&s, "GET", "http://localhost:8080", 200, "http://localhost:8080"},
        {&s, "GET", "https://evil.example", 200, ""},
        {&s, "GET", "https://ringshot.example.evil", 200, ""},
        {&s, "GET", "", 200, ""},
        {&s, "OPTIONS", "https://ringshot.example", 204, "https://ringshot.example"},
        {&s, "OPTIONS", "https://evil.example", 403, ""},
        {&plain, "GET", "https://ringshot.example", 200, ""},
        {&plain, "OPTIONS", "https://ringshot.example", 403, ""},
    };
    for (const auto& c : cors) {
        httplib::Headers send, got;
        // An empty origin means that no Origin header is sent, as from a client that is not a page
        // of another site.
        if (*c.origin) send.emplace("Origin", c.origin);
        int st = 0;
        if (std::string(c.method) == "GET") {
            st = c.server->get("/v1/health", &got, send).first;
        } else {
            // A browser's preflight names the method it is about to use, so the OPTIONS request
            // does the same.
            send.emplace("Access-Control-Request-Method", "POST");
            st = c.server->options("/v1/runs", send, got);
        }
        const std::string what = std::string(c.method) + " from " + c.origin;
        EXPECT_EQ(st, c.status) << what;
        auto it = got.find("Access-Control-Allow-Origin");
        EXPECT_EQ(it == got.end() ? "" : it->second, c.allowed) << what;
        if (c.server == &s) {
            // The answer depends on the Origin header, so Vary has to be there even when no origin
            // is allowed or sent; a cache could otherwise give one page's answer to another.
            EXPECT_EQ(got.count("Vary"), 1u) << what << ": caches keep them apart";
        }
        if (st == 204) {
            EXPECT_NE(got.find("Access-Control-Allow-Methods")->second.find("POST"),
                      std::string::npos);
        }
    }

    auto from = [](const char* forwarded) {
        return httplib::Headers{{"X-Forwarded-For", forwarded}};
    };
    const std::string p = randomPlayer();
    // The name is a lone control character, so the post fails with 400. A new player each time
    // means that only the address's count can run out.
    auto bad = [&] { return runBody(randomPlayer(), "\x01", day, run).dump(); };
    const struct {
        const char* what;
        std::string body;
        const char* forwardedFor;
        int status;
    } posts[] = {
        {"a player's first", runBody(p, "P", day, run).dump(), "10.0.0.1", 201},
        {"their second", runBody(p, "P", day, run).dump(), "10.0.0.2", 200},
        {"their third in a minute, from elsewhere", runBody(p, "P", day, run).dump(), "10.0.0.3",
         429},
        {"bad posts count too: 1", bad(), "10.0.0.9", 400},
        {"2", bad(), "10.0.0.9", 400},
        {"3", bad(), "10.0.0.9", 400},
        {"4", bad(), "10.0.0.9", 400},
        {"the address's fifth", runBody(randomPlayer(), "Q", day, run).dump(), "10.0.0.9", 429},
        {"a forged first hop is not the address", runBody(randomPlayer(), "Q", day, run).dump(),
         "10.9.9.9, 10.0.0.9", 429},
        {"another address", runBody(randomPlayer(), "Q", day, run).dump(), "10.0.0.8", 201},
    };
    for (const auto& c : posts) {
        httplib::Headers got;
        auto [st, r] = s.post(c.body, &got, from(c.forwardedFor));
        EXPECT_EQ(st, c.status) << c.what << ": " << r;
        if (st == 429) {
            EXPECT_TRUE(got.count("Retry-After")) << c.what;
            EXPECT_TRUE(r["error"].is_string()) << c.what;
        }
    }
}

TEST(BoardServers, TwoOnOnePostgresShareOneBoard) {
    const std::string url = postgresUrl();
    if (url.empty()) GTEST_SKIP() << kNoPostgres;
    const daily::Date day = date("2026-12-16");
    std::vector<std::string> a = {"--db", url, "--today", text(day), "--workers", "1"};
    // The server takes the arguments by value, so adding --read-db to the list afterwards affects
    // the second one only.
    Server one(a);
    // The second reads through a "replica": the same database, by another connection.
    a.insert(a.end(), {"--read-db", url});
    Server two(a);
    ASSERT_TRUE(one.up() && two.up());
    const std::string p = randomPlayer(), q = randomPlayer();
    auto [st, r] = one.post(runBody(p, "One", day, dailyRun(day, 2)).dump());
    ASSERT_EQ(st, 201) << r;
    const std::string id = r["id"];
    // Read from the second server straight after the first one stored it, so a server that
    // answered from its own memory would fail here.
    std::tie(st, r) = two.get("/v1/days/" + text(day) + "/players/" + p);
    EXPECT_EQ(st, 200) << r;
    EXPECT_EQ(r["rank"], 1);
    EXPECT_EQ(r["id"], id);
    std::tie(st, r) = two.post(runBody(q, "Two", day, dailyRun(day, 0)).dump());
    // A run of no throws comes second even if the first player's throws caught nothing, because a
    // tie ranks the earlier run first.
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
        // One worker and one waiting place: of twelve posts at once, one is played, one waits and
        // the others find the queue full until a place comes free.
        Server s({"--db", db, "--today", text(day), "--workers", "1", "--queue", "1"});
        ASSERT_TRUE(s.up());
        std::vector<std::thread> posts;
        // Sized before the threads start, and each thread writes only its own index, so no lock is
        // needed and nothing moves in memory under them.
        std::vector<int> status(12);
        std::vector<std::string> retry(12);
        // Holds each thread until all twelve have started. Without it the first post could be
        // finished before the last thread exists, and the queue might never fill.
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
        // At least the run being played and the one waiting must be taken; more are possible if a
        // place comes free in time.
        EXPECT_GE(taken, 2) << testing::PrintToString(status);
        // Asks for 20, above the twelve posted, so the list is not cut short and its length must
        // equal the number of 201 answers: a run refused with 503 was not stored.
        EXPECT_EQ(s.get("/v1/days/" + text(day) + "/top?n=20").second["runs"].size(),
                  size_t(taken));
    }
    std::filesystem::remove(db);
    // One millisecond is too short to play a run of eight throws, so the time limit always cuts it
    // off.
    Server slow({"--db", db, "--today", text(day), "--workers", "1", "--limit-ms", "1"});
    ASSERT_TRUE(slow.up());
    // Posted twice because there is a single worker: the second answer shows that it went on
    // working after the first run was cut off.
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
    // checkName gives its reason as text, empty when the name is accepted, and puts the trimmed
    // name in its second argument. That argument is compared only for accepted names.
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

// What a log line shows of outside text, and the limit a minute with a full table.
TEST(BoardRules, LogsShowOutsideTextEscapedAndLimitsStayBounded) {
    // Control characters, the backslash and bytes outside ASCII are shown as \x and two hex
    // digits. A newline from outside cannot start a log line of its own, and since the backslash
    // is escaped too, an escape in the log is not mistaken for text that was sent. The cut comes
    // after 200 characters: 201 become 200 and an ellipsis.
    const struct {
        std::string raw;
        std::string shown;
    } cases[] = {
        {"plain text", "plain text"},
        {"two\nlines\r", "two\\x0alines\\x0d"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"back\\slash", "back\\x5cslash"},
        {"Ayşe", "Ay\\xc5\\x9fe"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), std::string(200, 'a') + "…"},
    };
    for (const auto& c : cases) EXPECT_EQ(board::printable(c.raw), c.shown);

    // take gets a key and a time in seconds and gives 0 when the call is allowed, otherwise the
    // seconds to wait. At two a minute a token returns every 30 seconds: both are used at 0 and 1,
    // so at 2 there are 28 seconds left. The refusal costs nothing, and at 31 one token is whole
    // again.
    board::RateLimit limit(2);
    EXPECT_EQ(limit.take("a", 0), 0);
    EXPECT_EQ(limit.take("a", 1), 0);
    EXPECT_EQ(limit.take("a", 2), 28) << "a token every half minute, two seconds of it refilled";
    EXPECT_EQ(limit.take("a", 31), 0);
    // A flood of other keys fills the table; a new key still gets through.
    for (int i = 0; i < 200000; ++i) limit.take("k" + std::to_string(i), 40);
    EXPECT_EQ(limit.take("innocent", 40), 0);
    EXPECT_EQ(board::RateLimit(0).take("a", 0), 0) << "0: no limit";
}

TEST(BoardRules, TodayAndYesterdayWithAFewMinutesEitherSide) {
    // The day is a count of days and the clock is in milliseconds, so day * dayMs is the start of
    // that day. With 5 minutes of grace the accepted time runs from 5 minutes before that start up
    // to, but not including, 5 minutes after the end of the following day; the cases sit on both
    // edges, one millisecond apart.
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
    // The three versions hold different plain words instead of real compressed data, so the body
    // alone shows which file was served.
    std::ofstream(site + "/main.js") << "plain";
    std::ofstream(site + "/main.js.br") << "BROTLI";
    std::ofstream(site + "/main.js.gz") << "GZIP";
    // Lies beside the site's folder, one level above what may be served, so the paths with ".."
    // point at a file that really exists and the 403 is not just a missing file.
    std::ofstream(tempFile("secret.txt")) << "secret";
    const std::string db = tempFile("site.sqlite");
    Server s({"--db", db, "--site", site, "--workers", "1"});
    ASSERT_TRUE(s.up());
    httplib::Client c("127.0.0.1", s.port());
    c.set_decompress(false);
    // Brotli is chosen over gzip when both are accepted, though it is named last. "q=0" means that
    // an encoding is not wanted, so naming br and gzip that way gives the plain file. "%2e%2e" is
    // ".." once decoded and has to be refused like it.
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
        // A null body marks the refusals, where only the status and the absence of an encoding
        // matter.
        if (k.body) {
            EXPECT_EQ(r->body, k.body) << k.path << " " << k.accept;
        }
        EXPECT_EQ(r->get_header_value("Content-Encoding"), k.encoding) << k.path << " " << k.accept;
    }
    EXPECT_EQ(s.get("/v1/health").first, 200) << "the API beside it";
}

}  // namespace
