// The board under load, on loopback: starts its own ringshot-board (on SQLite, or on a
// PostgreSQL of its own from scripts/board-pg.sh), posts real daily runs and bad ones from many
// players at once, checks that the board kept exactly what it acknowledged and ranks it as the
// stored runs say, then measures reads. Prints the figures; exits 1 when a check fails.
//
//   build/ringshot_board_load                       # the long form: 10,000 posts, SQLite
//   build/ringshot_board_load --db postgres --posts 2000 --players 100 --reads 20000
#include <httplib.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/Store.h"
#include "daily_runs.h"
#include "platform/replay.h"
#include "testkit/board_process.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The defaults are the long form of the run. The same numbers stand as text in kHelp, so a changed
// default has to be changed there too.
struct Options {
    std::string db = "sqlite";  // or "postgres"
    int posts = 10000;
    int players = 500;
    int atOnce = 64;
    int invalidPercent = 20;
    int workers = 0;  // 0: the server's own choice, one a core
    int reads = 200000;
    int readClients = 16;
    int maxSeconds = 600;
    uint64_t seed = 1;
};

// Plain text, built from nothing in Options. Except for --help, each option here takes one value,
// which the parsing in main relies on.
const char* kHelp = R"(Usage: ringshot_board_load [OPTION]...
Starts a ringshot-board on loopback, posts runs to it from many players at once (a share of them
bad), checks what it kept and how it ranks it, then measures reads.

  --db sqlite|postgres  the store (postgres: one started by scripts/board-pg.sh for the run)
  --posts N             runs posted (10000)
  --players N           players posting them, in turn (500)
  --at-once N           posts in flight together (64)
  --invalid PERCENT     the share of bad posts (20)
  --workers N           the server's verifying workers (one a core)
  --reads N             reads in each read phase (200000)
  --read-clients N      connections reading together (16)
  --max-seconds N       stop and fail past this time (600)
  --seed N              the posts' order and kinds (1)
)";

// Fractional milliseconds, so answers faster than one still count. The clock is the steady one:
// setting the machine's time during a run cannot bend a figure or the deadline.
double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Spread {
    double p50 = 0, p99 = 0, max = 0;
};
// Takes a copy, since it sorts, and leaves the caller's order alone. Both percentiles are measured
// values, not interpolated: of 10 values p50 is v[5], the sixth smallest, and p99 is v[ceil(9.9) -
// 1] = v[9], the largest. An empty list gives zeros.
Spread spread(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.p50 = v[v.size() / 2];
    s.p99 = v[size_t(std::ceil(double(v.size()) * 0.99)) - 1];
    s.max = v.back();
    return s;
}

// A PostgreSQL of the run's own (scripts/board-pg.sh), stopped and removed when this goes.
class Postgres {
  public:
    // Reports failure only through url(): when the script fails, or leaves no line in the state
    // file, url_ stays empty and the caller must check for that. The state path goes to the shell
    // in single quotes, so it must hold none itself.
    explicit Postgres(std::string state) : state_(std::move(state)) {
        script_ = std::string(RINGSHOT_SOURCE_DIR) + "/scripts/board-pg.sh";
        if (std::system((script_ + " start '" + state_ + "' >/dev/null").c_str()) != 0) return;
        std::ifstream in(state_);
        std::getline(in, url_);
    }
    // Runs the stop command even after a failed start, with the same state path. That file must
    // still exist at this point, so the directory holding it has to outlive this object.
    ~Postgres() {
        if (std::system((script_ + " stop '" + state_ + "'").c_str()) != 0)
            std::cerr << "board load: the PostgreSQL could not be stopped (" << state_ << ")\n";
    }
    const std::string& url() const { return url_; }

  private:
    std::string state_, script_, url_;
};

// The order matters: Valid is 0 and the five bad kinds are 1 to 5, because main makes a bad kind
// by casting 1 + turn % 5. A new kind needs that 5 raised, and a case in kindName, expectedStatus
// and bodyOf.
enum class Kind { Valid, BadName, WrongDate, NotPlayedTo, OtherData, Garbage };
const char* kindName(Kind k) {
    switch (k) {
        case Kind::Valid:
            return "valid";
        case Kind::BadName:
            return "bad name";
        case Kind::WrongDate:
            return "wrong date";
        case Kind::NotPlayedTo:
            return "score not played to";
        case Kind::OtherData:
            return "other data";
        case Kind::Garbage:
            return "garbage";
    }
    return "?";
}
// 400 is for a request refused as malformed, 422 for one well formed but not acceptable as a run.
// For Valid this gives only the answer for a kept run; main also accepts 200 for a valid run that
// was not kept, and so tests that kind by itself.
int expectedStatus(Kind k) {
    return k == Kind::BadName || k == Kind::Garbage ? 400 : k == Kind::Valid ? 201 : 422;
}

// Player, kind and replay are set before the threads start. The rest is written by the one thread
// that claimed the post, and read by main after the threads are joined, so no field needs a lock.
struct Post {
    int player = 0;
    Kind kind = Kind::Valid;
    int replay = 0;  // of the valid ones
    // 0 means no answer came, either because the connection failed or because the post was never
    // sent.
    int status = 0;
    int64_t score = 0;  // the answer's
    std::string id;     // the answer's
    // The queue and verify times come from the server's own header; -1 means it gave none, which
    // keeps such a post out of the figures beyond the play.
    double ms = 0, queueMs = -1, verifyMs = -1;
    Clock::time_point sent, answered;
    int busy = 0;  // 503s before its answer
};

// The numbers in "queue;dur=1.20, verify;dur=34.50".
void readTiming(const std::string& h, double& queue, double& verify) {
    // The 5 is the length of ";dur=". In the example above "verify" is found at 16, so the number
    // is read from 16 + 6 + 5 = 27, and atof stops at the first character that is no part of it. A
    // name not found gives -1.
    auto value = [&](const char* name) {
        const size_t at = h.find(std::string(name) + ";dur=");
        return at == std::string::npos ? -1.0 : std::atof(h.c_str() + at + std::strlen(name) + 5);
    };
    queue = value("queue");
    verify = value("verify");
}

// The index into ms is the kind of read chosen in readPhase, and the same index picks the name
// printed for it at the end.
struct ReadFigures {
    size_t count = 0, failed = 0;
    double seconds = 0;
    std::vector<double> ms[3];  // top, rank, run
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << kHelp;
            return 0;
        }
        // Asked before the name is looked at, so a last argument without a value is reported this
        // way even when the option is unknown. Exit code 2 stands for bad usage or a setup that
        // could not start, 1 for a failed check.
        if (i + 1 >= argc) {
            std::cerr << "board load: " << a << " needs a value (see --help)\n";
            return 2;
        }
        const std::string v = argv[++i];
        // Takes a whole decimal number within the range given, both ends included: "12x" leaves
        // end at the x and is refused, as is an empty value. Leaving by std::exit runs no
        // destructors of main's locals, which is fine only because nothing has been created yet.
        auto num = [&](int low, int high) {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < low || n > high) {
                std::cerr << "board load: " << a << " " << v << ": not a fitting value\n";
                std::exit(2);
            }
            return int(n);
        };
        // The value is part of the condition, so --db with another store's name falls through to
        // the unknown option message at the end of the chain.
        if (a == "--db" && (v == "sqlite" || v == "postgres"))
            o.db = v;
        else if (a == "--posts")
            o.posts = num(1, 10000000);
        else if (a == "--players")
            o.players = num(1, 1000000);
        else if (a == "--at-once")
            o.atOnce = num(1, 1024);
        else if (a == "--invalid")
            o.invalidPercent = num(0, 100);
        else if (a == "--workers")
            o.workers = num(1, 1024);
        else if (a == "--reads")
            o.reads = num(0, 100000000);
        else if (a == "--read-clients")
            o.readClients = num(1, 1024);
        else if (a == "--max-seconds")
            o.maxSeconds = num(1, 86400);
        else if (a == "--seed")
            o.seed = uint64_t(num(0, INT_MAX));
        else {
            std::cerr << "board load: unknown option " << a << " " << v << " (see --help)\n";
            return 2;
        }
    }
    // One deadline for the posts and both read phases. Making the runs and starting the database
    // and the server already count against it.
    const auto deadline = Clock::now() + std::chrono::seconds(o.maxSeconds);
    // The process id keeps two load runs on one machine out of each other's database, state file
    // and log.
    const auto temp = std::filesystem::temp_directory_path() /
                      ("ringshot-board-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(temp);
    // Removes the directory on each return from main. It is declared before the PostgreSQL and the
    // server, so it is destroyed after them, when their files are no longer needed. The error_code
    // form of remove_all reports trouble without throwing, as a destructor must.
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{temp};

    // The day's valid runs: a handful of different scores, each posted by many players.
    const daily::Date day = *daily::parseDate("2026-12-01");
    const int32_t dayNumber = daily::dayNumber(day);
    const std::string date = daily::formatDate(day);
    // Ten days before the day the server is told is today, and not the day the posted replay was
    // played for.
    const std::string wrongDate = daily::formatDate(daily::dateOfDay(dayNumber - 10));
    std::vector<platform::Replay> valid;
    for (int throws : {0, 1, 2, 3, 5, 8}) {
        platform::Replay r = boardtest::dailyRun(day, throws);
        // A run without frames is how dailyRun shows that it could not make one.
        if (r.frames.empty()) {
            std::cerr << "board load: the game's data cannot be loaded\n";
            return 2;
        }
        // Different numbers of throws can end on the same score, and only the first run of each
        // score is kept. Equal scores on the board therefore come from posts of the same run.
        if (std::none_of(valid.begin(), valid.end(),
                         [&](const platform::Replay& v) { return v.score == r.score; }))
            valid.push_back(r);
    }
    std::vector<std::string> validText;
    for (const auto& r : valid) validText.push_back(platform::encodeReplayText(r));
    // Two spoiled copies of the last valid run, each wrong in one thing: one flipped bit makes the
    // data hash another, and the score is raised by 3 over what the frames lead to. They are
    // changed before encoding, so both texts are well formed.
    platform::Replay otherData = valid.back(), notPlayedTo = valid.back();
    otherData.dataHash ^= 1;
    notPlayedTo.score += 3;
    const std::string otherText = platform::encodeReplayText(otherData);
    const std::string notPlayedText = platform::encodeReplayText(notPlayedTo);

    // Declared before the server, so it is destroyed after it: the database is not stopped under a
    // board that still uses it.
    std::unique_ptr<Postgres> pg;
    // The server gets this place as --db, and the checks later open the same one directly.
    std::string dbWhere = (temp / "board.sqlite").string();
    if (o.db == "postgres") {
        pg = std::make_unique<Postgres>((temp / "postgres.state").string());
        if (pg->url().empty()) {
            std::cerr << "board load: no PostgreSQL could be started (Debian's postgresql)\n";
            return 2;
        }
        dbWhere = pg->url();
    }

    char self[PATH_MAX];
    // readlink writes no terminating zero, so the path is built from the returned length. The
    // board's program is looked for beside this one, whatever the working directory.
    const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (selfLength <= 0) return 2;
    const std::string program =
        (std::filesystem::path(std::string(self, size_t(selfLength))).parent_path() /
         "ringshot-board")
            .string();
    // The server's day is set to that of the runs, so the result does not hang on the real date.
    // Its queue is as long as the number of posting threads.
    std::vector<std::string> args = {"--db",
                                     dbWhere,
                                     "--today",
                                     date,
                                     "--queue",
                                     std::to_string(o.atOnce),
                                     "--posts-per-minute",
                                     "0",
                                     "--address-posts-per-minute",
                                     "0"};
    // Without --workers the option is left out altogether, and the server makes its own choice.
    if (o.workers > 0) args.insert(args.end(), {"--workers", std::to_string(o.workers)});
    const std::string log = (temp / "server.log").string();
    testkit::BoardProcess server(program, args, log);
    // The log is copied out here because its directory is deleted as main returns.
    if (server.port() <= 0) {
        std::cerr << "board load: " << program << " did not start\n";
        std::ifstream in(log);
        std::cerr << in.rdbuf();
        return 2;
    }
    // The cores this may run on (taskset narrows them), which its server shares.
    cpu_set_t set;
    CPU_ZERO(&set);
    // hardware_concurrency may answer 0 when it does not know, hence the floor of 1.
    const unsigned cores = ::sched_getaffinity(0, sizeof set, &set) == 0
                               ? unsigned(CPU_COUNT(&set))
                               : std::max(1u, std::thread::hardware_concurrency());
    std::cout << "board load: " << o.db << ", " << (o.workers ? o.workers : int(cores))
              << " verifying workers, " << cores << " cores shared by the server and the harness"
              << "\nvalid runs of " << date << " scoring";
    for (const auto& r : valid) std::cout << " " << r.score;
    std::cout << "\n";

    // The posts: player i % players in turn, a share of them bad, of each bad kind in turn.
    std::mt19937_64 g(o.seed);
    // Each name is two 64-bit draws written as 32 hex digits. They come from the same generator as
    // the posts, and before them, so another --players changes the posts' kinds and replays as
    // well, even with the same --seed.
    std::vector<std::string> players(size_t(o.players));
    for (auto& p : players) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(g()),
                      static_cast<unsigned long long>(g()));
        p = buf;
    }
    std::vector<Post> posts(size_t(o.posts));
    // Counts bad posts only, so the kinds come round evenly however the bad ones are scattered:
    // the first is 1 + 0 % 5, BadName, the fifth Garbage, the sixth BadName again.
    int badTurn = 0;
    for (int i = 0; i < o.posts; ++i) {
        Post& p = posts[size_t(i)];
        // Posts go round the players: with the defaults each of the 500 gets 20 of the 10,000, and
        // post 500 is player 0's second.
        p.player = i % o.players;
        p.replay = int(g() % valid.size());
        // Drawn for each post by itself, so the share is met only roughly. 0 makes none bad and
        // 100 makes all bad, since the draw is 0 to 99.
        if (int(g() % 100) < o.invalidPercent) p.kind = Kind(1 + badTurn++ % 5);
    }
    // Starts from a valid post and spoils what its kind asks for. It only reads what it captures,
    // so the posting threads call it together without a lock.
    auto bodyOf = [&](const Post& p) {
        const platform::Replay& r = valid[size_t(p.replay)];
        json j = {{"player", players[size_t(p.player)]},
                  {"name", "load " + std::to_string(p.player)},
                  {"date", date},
                  {"score", r.score},
                  {"replay", validText[size_t(p.replay)]}};
        switch (p.kind) {
            case Kind::Valid:
                break;
            case Kind::BadName:
                // The control character is escaped by dump(), so the body is still valid JSON and
                // only the name is wrong.
                j["name"] = "bad\x01name";
                break;
            case Kind::WrongDate:
                j["date"] = wrongDate;
                break;
            case Kind::NotPlayedTo:
                // The score field and the replay's own score are raised alike, so comparing the
                // two finds nothing; the run has to be played to see it.
                j["score"] = notPlayedTo.score;
                j["replay"] = notPlayedText;
                break;
            case Kind::OtherData:
                j["score"] = otherData.score;
                j["replay"] = otherText;
                break;
            case Kind::Garbage:
                // Returned as it stands, past dump(), which would throw on a byte that is not
                // UTF-8.
                return std::string("{\"player\": [\x01\xff garbage");
        }
        return j.dump();
    };

    // A player's posts go one after another, so "their best" is well defined at each answer.
    std::vector<std::mutex> playerLocks(size_t(o.players));
    // Indices into posts, added while the player's lock is held. Each list is thus in the order
    // the player's posts were answered, which the later working out of their best depends on.
    std::vector<std::vector<int>> byPlayer(size_t(o.players));
    std::atomic<int> next{0};
    std::atomic<bool> late{false};
    const auto postsBegan = Clock::now();
    // Readers of the top 10 all the while: each kept run clears the day's cached answers, so
    // these reads meet the database among the posts' writes.
    std::atomic<bool> posting{true};
    // Each reader collects its own times and adds them here once, under duringMerge, as it ends,
    // so the readers do not wait for each other while measuring.
    std::vector<double> duringMs;
    size_t duringFailed = 0;
    std::mutex duringMerge;
    std::vector<std::thread> readers;
    // With --reads 0 there are no readers here either, and the posts are measured alone.
    for (int t = 0; o.reads > 0 && t < o.readClients; ++t)
        readers.emplace_back([&] {
            httplib::Client c("127.0.0.1", server.port());
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            std::vector<double> ms;
            size_t failed = 0;
            const std::string top = "/v1/days/" + date + "/top?n=10";
            while (posting) {
                const auto a = Clock::now();
                auto r = c.Get(top);
                ms.push_back(msBetween(a, Clock::now()));
                failed += !r || r->status != 200;
                // A reader a page would be: not a tight loop that starves the posts of cores.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::lock_guard<std::mutex> lock(duringMerge);
            duringMs.insert(duringMs.end(), ms.begin(), ms.end());
            duringFailed += failed;
        });
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < o.atOnce; ++t)
            threads.emplace_back([&] {
                // A connection a post, as a phone's post would be: a kept-alive one waiting
                // for its player's turn would be closed under it.
                httplib::Client c("127.0.0.1", server.port());
                c.set_tcp_nodelay(true);
                c.set_read_timeout(120);
                for (;;) {
                    // Claims the next post for this thread alone. The counter runs past the end by
                    // one for each thread that finds nothing left.
                    const int i = next++;
                    if (i >= o.posts) return;
                    // The post just claimed is never sent and keeps status 0. Setting late makes
                    // the whole run fail, whatever the checks find.
                    if (Clock::now() > deadline) {
                        late = true;
                        return;
                    }
                    Post& p = posts[size_t(i)];
                    const std::string body = bodyOf(p);
                    // Held through the retries until the answer is noted, so a player never has
                    // two posts in flight. With fewer players than threads, some threads wait here
                    // and fewer than --at-once posts are really out together.
                    std::lock_guard<std::mutex> lock(playerLocks[size_t(p.player)]);
                    for (;;) {
                        // Set anew for each try: the time reported is that of the last try,
                        // without the 503s and pauses before it.
                        p.sent = Clock::now();
                        auto r = c.Post("/v1/runs", body, "application/json");
                        p.answered = Clock::now();
                        p.ms = msBetween(p.sent, p.answered);
                        p.status = r ? r->status : 0;
                        // A full server is asked again after 100 ms, up to 100 times, so at least
                        // 10 seconds of pauses. After that the 503 stands and is counted as a
                        // wrong answer.
                        if (p.status == 503 && p.busy < 100 && Clock::now() < deadline) {
                            ++p.busy;
                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                            continue;
                        }
                        // No answer at all leaves status 0, which no kind expects, so it becomes a
                        // fault below.
                        if (!r) break;
                        readTiming(r->get_header_value("Server-Timing"), p.queueMs, p.verifyMs);
                        // Parsing without exceptions: a body that is not JSON gives a value that
                        // is no object, and the post simply keeps its empty id.
                        const json a = json::parse(r->body, nullptr, false);
                        if (a.is_object() && a.contains("id") && a["id"].is_string()) {
                            p.id = a["id"];
                            p.score = a.value("score", int64_t(-1));
                        }
                        break;
                    }
                    byPlayer[size_t(p.player)].push_back(i);
                }
            });
        for (auto& t : threads) t.join();
    }
    // Taken before the readers are told to stop, so their winding down does not count. The
    // readers' rate uses the same span.
    const double postSeconds = msBetween(postsBegan, Clock::now()) / 1000;
    posting = false;
    for (auto& t : readers) t.join();
    std::vector<std::string> faults;
    // Keeps the first 20 faults and then one "...", so a board that is wrong throughout does not
    // flood the output. It takes no lock: only main calls it, after the posting threads are
    // joined.
    auto fault = [&](std::string what) {
        if (faults.size() < 20)
            faults.push_back(std::move(what));
        else if (faults.size() == 20)
            faults.push_back("...");
    };
    if (late) fault("the posts ran past --max-seconds");

    std::vector<double> postMs, validMs, beyondProof;
    int busy = 0, invalid = 0, acknowledged = 0;
    for (const Post& p : posts) {
        // Once the time ran out, posts without an answer are left out of the figures; the run has
        // failed already, and a fault for each would hide the others.
        if (p.status == 0 && late) continue;
        postMs.push_back(p.ms);
        busy += p.busy;
        if (p.kind == Kind::Valid)
            validMs.push_back(p.ms);
        else
            ++invalid;
        // What the post cost outside the server's queue and play: a 40 ms answer with queue 1.20
        // and verify 34.50 leaves 4.30. Posts whose answer gives no verify time are left out.
        if (p.verifyMs >= 0) beyondProof.push_back(p.ms - p.queueMs - p.verifyMs);
        // A valid run is right with either answer here, 201 when kept and 200 when not. Which of
        // the two it should have been is checked below, player by player.
        const bool ok = p.kind == Kind::Valid ? (p.status == 200 || p.status == 201)
                                              : p.status == expectedStatus(p.kind);
        if (!ok)
            fault(std::string("a post (") + kindName(p.kind) + ") was answered " +
                  std::to_string(p.status));
        acknowledged += p.kind == Kind::Valid && (p.status == 200 || p.status == 201);
    }
    const Spread all = spread(postMs), proof = spread(beyondProof), good = spread(validMs);
    std::printf(
        "posts: %zu in %.1f s, %.0f a second, %d at once (%d bad: bad name, wrong date, score "
        "not played to, other data, garbage)\n"
        "  answered in p50 %.1f ms, p99 %.1f ms (valid ones: p50 %.1f, p99 %.1f); beyond the "
        "wait for a worker and the play: p50 %.2f ms, p99 %.2f ms; 503s retried: %d\n",
        postMs.size(), postSeconds, double(postMs.size()) / postSeconds, o.atOnce, invalid, all.p50,
        all.p99, good.p50, good.p99, proof.p50, proof.p99, busy);

    if (!duringMs.empty()) {
        const Spread d = spread(duringMs);
        std::printf(
            "  reads of the top 10 meanwhile: %zu, %.0f a second, %d connections; p50 %.2f ms, "
            "p99 %.2f ms, slowest %.1f ms\n",
            duringMs.size(), double(duringMs.size()) / postSeconds, o.readClients, d.p50, d.p99,
            d.max);
        if (duringFailed) fault(std::to_string(duringFailed) + " reads among the posts failed");
    }

    // What the board must hold: each player's last kept run, checked against its answers.
    struct Best {
        std::string id;
        // Below any real score, so a first run that scores 0 still counts as beating it.
        int64_t score = -1;
        Clock::time_point sent, answered;
    };
    // Rebuilt from the answers alone, in their order. A player whose runs score 3, 5, 5 and 2 must
    // get 201, 201, 200, 200: the second replaces the first, and an equal score does not replace.
    std::vector<Best> expect(size_t(o.players));
    std::set<std::string> replaced;
    for (int pl = 0; pl < o.players; ++pl) {
        Best& b = expect[size_t(pl)];
        for (int i : byPlayer[size_t(pl)]) {
            const Post& p = posts[size_t(i)];
            if (p.kind != Kind::Valid) continue;
            // The score of the run that was posted, not the one in the answer, so the board's word
            // is measured against something it did not supply.
            const int64_t score = int64_t(valid[size_t(p.replay)].score);
            if (p.status == 201) {
                if (score <= b.score) fault("a run kept that does not beat the player's best");
                if (!b.id.empty()) replaced.insert(b.id);
                b = {p.id, score, p.sent, p.answered};
            } else if (p.status == 200 && (p.id != b.id || p.score != b.score || score > b.score)) {
                // An answer of 200 must name the best run known so far, by id and score, and the
                // posted run must not beat it.
                fault("a run not kept, answered with another best than the player's");
            }
        }
    }

    // The stored rows, read from the database itself.
    std::string error;
    // Opened beside the running server, so what is compared is what was stored and not what the
    // server remembers or caches.
    auto direct = board::openDatabase(dbWhere, error);
    board::Rows rows;
    board::DbError dbError;
    // The rows are read by position below, 0 to 4 in the order of this list, so the two must
    // change together.
    if (!direct || !direct->query("SELECT player, id, score, at, replay FROM runs WHERE day = $1",
                                  {int64_t(dayNumber)}, rows, dbError)) {
        std::cerr << "board load: the stored runs cannot be read: " << error << dbError.text
                  << "\n";
        return 1;
    }
    std::map<std::string, int> playerIndex;
    for (int i = 0; i < o.players; ++i) playerIndex[players[size_t(i)]] = i;
    struct Stored {
        int player;
        std::string id;
        int64_t score, at;
    };
    std::vector<Stored> stored;
    std::set<std::string> storedIds;
    size_t expectedRows = 0;
    // Adds 1 for each player with a kept run. Players whose posts were all bad, or who had none,
    // must have no row.
    for (const Best& b : expect) expectedRows += !b.id.empty();
    if (rows.size() != expectedRows)
        fault(std::to_string(rows.size()) + " runs stored for " + std::to_string(expectedRows) +
              " players with a kept run");
    for (const auto& row : rows) {
        auto it = playerIndex.find(row[0]);
        if (it == playerIndex.end()) {
            fault("a run stored for a player who posted none");
            continue;
        }
        Stored s{it->second, row[1], std::strtoll(row[2].c_str(), nullptr, 10),
                 std::strtoll(row[3].c_str(), nullptr, 10)};
        // insert reports whether the id was new, which catches one id given to two players; a
        // player's own row is compared next.
        if (!storedIds.insert(s.id).second) fault("a run id stored twice");
        const Best& b = expect[size_t(s.player)];
        if (s.id != b.id || s.score != b.score)
            fault("a player's stored run is not their last kept one");
        platform::Replay r;
        // Decodes the stored text again, so a replay cut short or mixed up in storage shows even
        // when its id and score columns are right.
        if (!platform::decodeReplayText(row[4], r, error) || int64_t(r.score) != s.score ||
            r.dailyDay != dayNumber)
            fault("a stored replay does not end with its stored score on its day");
        stored.push_back(s);
    }

    // The ranks, recomputed: each player's best, ties by the first kept.
    std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) {
        // Higher score first, then the earlier stored time. The id settles what is still equal, so
        // the order is complete and can be compared place by place.
        if (a.score != b.score) return a.score > b.score;
        if (a.at != b.at) return a.at < b.at;
        return a.id < b.id;
    });
    httplib::Client reader("127.0.0.1", server.port());
    reader.set_keep_alive(true);
    reader.set_tcp_nodelay(true);
    int ranked = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
        // Ranks are places in the sorted list, counted from 1: players with equal scores have
        // different ranks, and the one whose run was kept first has the better.
        auto r = reader.Get("/v1/days/" + date + "/players/" + players[size_t(stored[i].player)]);
        const json a = r ? json::parse(r->body, nullptr, false) : json();
        if (!r || r->status != 200 || a.value("rank", int64_t(0)) != int64_t(i + 1) ||
            a.value("id", std::string()) != stored[i].id)
            fault("a player's rank is not the one their stored run has");
        else
            ++ranked;
    }
    {
        auto r = reader.Get("/v1/days/" + date + "/top?n=100");
        const json a = r ? json::parse(r->body, nullptr, false) : json();
        // With fewer than 100 players on the board the answer must hold just those, no more.
        const size_t n = std::min<size_t>(100, stored.size());
        bool same = r && r->status == 200 && a.contains("runs") && a["runs"].size() == n;
        for (size_t i = 0; same && i < n; ++i)
            same = a["runs"][i].value("id", std::string()) == stored[i].id;
        if (!same) fault("the day's top 100 is not the stored runs' order");
    }
    // The board's order of equal scores is the order the harness saw them kept in.
    for (size_t i = 0; i < stored.size(); ++i)
        for (size_t k = i + 1; k < stored.size() && stored[k].score == stored[i].score; ++k)
            if (expect[size_t(stored[k].player)].answered < expect[size_t(stored[i].player)].sent)
                fault("a run kept later ranks ahead of an equal one kept before it");
    int gone = 0;
    for (const std::string& id : replaced) {
        auto r = reader.Get("/v1/runs/" + id);
        // A beaten run must be gone from the board, not merely left out of the ranking, so asking
        // for it by id has to give 404.
        if (!r || r->status != 404)
            fault("a replaced run still answers");
        else
            ++gone;
    }
    std::printf(
        "checks: %d runs acknowledged; %zu players' best stored once each and %d replaced runs "
        "gone; %d ranks and the top 100 as recomputed from the stored runs\n",
        acknowledged, stored.size(), gone, ranked);

    // Reads: the day's top alone, then a mix of the three reads.
    std::vector<std::string> runIds;
    for (const Stored& s : stored) runIds.push_back(s.id);
    // Returns empty figures when no reads were asked for or nothing is stored. The second also
    // guards the picks below, which take a remainder by the number of stored runs.
    auto readPhase = [&](bool mixed) {
        ReadFigures f;
        if (o.reads == 0 || stored.empty()) return f;
        // Shared by the clients, so together they send exactly --reads reads, unless the deadline
        // comes first; a fast connection takes more than an equal share.
        std::atomic<int> left{o.reads};
        std::mutex merge;
        const auto began = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < o.readClients; ++t)
            threads.emplace_back([&, t] {
                httplib::Client c("127.0.0.1", server.port());
                c.set_keep_alive(true);
                c.set_tcp_nodelay(true);
                // Seeded by the client's number and not by --seed, so each client draws the same
                // sequence of reads in each phase and run.
                std::mt19937 rg(uint32_t(t + 1));
                std::vector<double> ms[3];
                // Room for an equal share is taken beforehand, so that growing these lists seldom
                // falls among the measured reads.
                for (auto& m : ms) m.reserve(size_t(o.reads / o.readClients + 1));
                size_t failed = 0;
                const std::string top = "/v1/days/" + date + "/top?n=10";
                while (left-- > 0 && Clock::now() < deadline) {
                    const unsigned roll = rg() % 10;
                    // Rolls 0 to 5 read the top, 6 to 8 a player's rank and 9 a run by id, the 6,
                    // 3 and 1 in 10 printed below. Unmixed, each read is the top.
                    const int kind = !mixed || roll < 6 ? 0 : roll < 9 ? 1 : 2;
                    std::string path = top;
                    if (kind == 1)
                        path = "/v1/days/" + date + "/players/" +
                               players[size_t(stored[rg() % stored.size()].player)];
                    else if (kind == 2)
                        path = "/v1/runs/" + runIds[rg() % runIds.size()];
                    const auto a = Clock::now();
                    auto r = c.Get(path);
                    ms[kind].push_back(msBetween(a, Clock::now()));
                    failed += !r || r->status != 200;
                }
                // One merge a client, at its end. All are joined before f is returned, so the
                // caller sees the whole of it.
                std::lock_guard<std::mutex> lock(merge);
                for (int k = 0; k < 3; ++k) {
                    f.count += ms[k].size();
                    f.ms[k].insert(f.ms[k].end(), ms[k].begin(), ms[k].end());
                }
                f.failed += failed;
            });
        for (auto& t : threads) t.join();
        f.seconds = msBetween(began, Clock::now()) / 1000;
        return f;
    };
    for (bool mixed : {false, true}) {
        const ReadFigures f = readPhase(mixed);
        // Nothing was read, so there is no rate to work out and nothing to print.
        if (f.count == 0) continue;
        std::printf("reads%s: %zu in %.2f s, %.0f a second, %d connections\n",
                    mixed ? " (6 top, 3 rank, 1 run by id in 10)" : " of the top 10", f.count,
                    f.seconds, double(f.count) / f.seconds, o.readClients);
        const char* names[] = {"top 10", "rank", "run by id"};
        for (int k = 0; k < 3; ++k) {
            if (f.ms[k].empty()) continue;
            const Spread s = spread(f.ms[k]);
            std::printf("  %-9s p50 %.2f ms, p99 %.2f ms, slowest %.1f ms\n", names[k], s.p50,
                        s.p99, s.max);
        }
        if (f.failed) fault(std::to_string(f.failed) + " reads failed");
    }

    // Faults are gathered all the way and printed last, so one failed check does not hide the
    // figures or the checks after it.
    if (!faults.empty()) {
        std::cout << "FAILED:\n";
        for (const auto& f : faults) std::cout << "  " << f << "\n";
        return 1;
    }
    std::cout << "all checks passed\n";
    return 0;
}
