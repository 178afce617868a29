// The workbench as a designer meets it: the work it refuses, the report it writes or says it
// could not write, the designer's names kept as data, and its worker processes, which never
// outlive it nor hold it up.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include "scene/headless/ReplayCli.h"
#include "workbench/Bot.h"
#include "workbench/BotCli.h"
#include "workbench/Report.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ringshot::bot::BotOptions;
using ringshot::bot::RunRecord;

// The macro has to be a string literal, since the two literals are joined at compile time. This
// one path is both what start() executes and what the tests hand to runBot().
const std::string kRingshot = RINGSHOT_BINARY_DIR "/ringshot";

// Gives an empty folder under the temp directory, keyed by this process's pid so that test
// processes running side by side do not share one. Whatever an earlier call with the same name
// left is wiped first, so a file found there later was written by the present test. A name used
// twice in one process therefore loses the first folder's contents.
std::string freshDir(const std::string& name) {
    fs::path dir =
        fs::temp_directory_path() / ("ringshot-workbench-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// A file that cannot be opened reads as an empty string, not as an error. childrenOf() and
// running() rely on that, because a process may vanish between being listed and having its stat
// file read.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The program run as a real process, its output in files.
struct Process {
    pid_t pid = -1;
    std::string out, err;  // file names
    // The raw status from waitpid, not an exit code. It means something only after wait() has
    // returned true, and exitCode() decodes it.
    int status = -1;

    // Waits up to `limit`; false (the process still running) when it did not end by then.
    bool wait(std::chrono::milliseconds limit) {
        // Polls every 20 ms with WNOHANG, so a hung child cannot hang the test. The call that
        // returns true has also reaped the child: a later wait() on the same pid finds nothing to
        // collect and returns false after its full limit.
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // Folds both ways of ending into one number, as shells do: a normal exit gives its own code, a
    // death by signal gives 128 plus the signal, so SIGKILL (9) reads as 137. A 127 can come from
    // start()'s child when execv fails.
    int exitCode() const {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string output() const { return readAll(out); }
    std::string errors() const { return readAll(err); }
};

// Starts the program with both output streams sent to files in `dir`, which must exist already. It
// returns at once; the caller has to end and reap the child through finish() or killAll(). A
// `fileLimit` of 0 sets no limit.
Process start(const std::vector<std::string>& args, const std::string& dir, long fileLimit = 0) {
    Process p;
    p.out = dir + "/stdout.txt";
    p.err = dir + "/stderr.txt";
    std::vector<std::string> all = {kRingshot};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, so `all` must not be changed or go out of scope
    // before execv. The closing null pointer is what tells execv where the arguments end.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    p.pid = ::fork();
    if (p.pid == 0) {
        // These run only in the child. The duplicated descriptors 1 and 2 survive execv, so the
        // program writes to the files without knowing it. O_TRUNC drops the output of an earlier
        // start in the same folder.
        int o = ::open(p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // The limit is kept across execv and inherited by the workers the program forks. It covers
        // the two output files as well.
        if (fileLimit > 0) {
            // No file may grow past this: a disk that fills up, without root.
            rlimit limit{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return p;
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> found;
    DIR* d = ::opendir("/proc");
    // If /proc cannot be opened the loop ends at once and the list is empty, which callers see as
    // no workers.
    while (dirent* e = d ? ::readdir(d) : nullptr) {
        // Entries that are not processes, such as "self" or "meminfo", turn into 0 and are
        // skipped.
        pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
        // The second field of stat is the command name in parentheses, and it may itself hold
        // spaces or parentheses. Searching for the last ')' steps over it: in "4242 (a) b) S 4200
        // ..." the state 'S' is two characters after that one, and the parent's pid follows.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        // A zombie has ended and only waits to be reaped, so it does not count as a child still at
        // work.
        if (ppid == parent && state != 'Z') found.push_back(pid);
    }
    if (d) ::closedir(d);
    return found;
}

// A pid that is gone has no stat file, so the text is empty and the answer is false. A zombie
// counts as ended too, since an orphaned worker may stay one until its new parent reaps it. A
// process held by SIGSTOP has state 'T' and still counts as running.
bool running(pid_t pid) {
    std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Looks up to 500 times, 20 ms apart, so about ten seconds. It returns the last list seen even
// when that is too short, so callers must check the size before they index it.
std::vector<pid_t> waitForWorkers(pid_t parent, size_t count) {
    std::vector<pid_t> workers;
    for (int i = 0; i < 500 && workers.size() < count; ++i) {
        std::this_thread::sleep_for(20ms);
        workers = childrenOf(parent);
    }
    return workers;
}

// The children go first: once the parent is dead they are handed to another process, and
// childrenOf(p.pid) would no longer find them. The wait at the end reaps the parent.
void killAll(Process& p) {
    for (pid_t w : childrenOf(p.pid)) ::kill(w, SIGKILL);
    ::kill(p.pid, SIGKILL);
    p.wait(5s);
}

// Waits for the end; a process still running by then is killed, with its workers.
bool finish(Process& p, std::chrono::milliseconds limit) {
    // False is returned even though the process is dead by then, so the caller's assertion reports
    // the hang. Only after true does the status say how the program ended by itself.
    if (p.wait(limit)) return true;
    killAll(p);
    return false;
}

// Returns the parser's message, which is empty when the options were accepted. The program name is
// put in front because parsing starts at index 1. The strings live in the by-value `args`, so its
// insert must come before the pointers are taken.
std::string parse(std::vector<std::string> args, BotOptions& o) {
    args.insert(args.begin(), "ringshot");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ringshot::bot::parseBotOptions(static_cast<int>(argv.size()), argv.data(), 1, o);
}

// A report's input made up, without playing: `runs` runs of beginners at `score`.
ringshot::bot::ReportInput madeUp(int runs, int score) {
    // Every run has the same single level, met at `score`, while the final scores rise by one:
    // madeUp(3, 1000000000) ends at 1000000000, 1000000001 and 1000000002. The seeds start at 1.
    // No field comes from a game, so tests can check the report's form without the time that
    // playing takes.
    ringshot::bot::ReportInput in;
    in.skills = {"beginner"};
    in.steps = {{"Warm-up", 1}};
    for (int i = 0; i < runs; ++i) {
        RunRecord r;
        r.skill = "beginner";
        r.skillLevel = 0;
        r.seed = static_cast<uint64_t>(i + 1);
        r.score = score + i;
        r.levels = 3;
        r.throws = 4;
        r.end = "lost";
        ringshot::bot::LevelTries l;
        l.level = 2;
        l.score = score;
        l.step = "Warm-up";
        l.tries = 2;
        l.misses["guard"] = 1;
        r.levelList.push_back(l);
        // Stands in the form of a recorded script, so that the report has a replay to write for
        // its hardest levels.
        r.script = "# ringshot --headless --seed 1 --replay FILE\nframes 10\n";
        in.runs.push_back(r);
    }
    return in;
}

// Splits one CSV text into records of fields (RFC 4180).
std::vector<std::vector<std::string>> csv(const std::string& text) {
    // Starting with one record of one empty field keeps `rows.back().back()` valid from the first
    // character on. Inside quotes, commas and line breaks are plain text and a doubled quote is
    // one quote, so `"a ""b"", c"` reads as the single field `a "b", c`.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                rows.back().back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                rows.back().back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\n') {
            // Makes a record holding one empty field, not an empty record, so the next character
            // has somewhere to go.
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    // The line break that ends the last record has opened another one by now, and it is dropped
    // here. Without this, the checks on the number of fields would fail on a record of one.
    if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
    return rows;
}

// "&amp;" has to be replaced last. Text that was "&lt;" before escaping stands as "&amp;lt;" and
// must come back as "&lt;"; with the ampersand done first it would turn into "<".
std::string unescapeHtml(std::string s) {
    for (auto [from, to] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
        for (size_t at; (at = s.find(from)) != std::string::npos;)
            s.replace(at, std::string(from).size(), to);
    return s;
}

}  // namespace

TEST(Workbench, RefusesWorkItCannotHoldOrCount) {
    // With 215 skills, 10000000 runs of each make 2150000000, more than a 32-bit signed int can
    // hold (2147483647). A count multiplied in int would wrap and could slip under the limit.
    std::string many;
    for (int i = 0; i < 215; ++i) many += std::string(i ? "," : "") + "beginner";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--bot", "10000000", "--skill", many, "--levels", "1"}, "repeats"},
        {{"--bot", "10000000", "--skill", "0.1,0.2"}, "at most 200000"},
        {{"--bot", "100001", "--skill", "beginner,strong"}, "at most 200000"},
        {{"--bot", "3", "--skill", "beginner,beginner"}, "repeats beginner"},
        {{"--bot", "3", "--skill", "0,novice"}, "repeats novice"},
        {{"--bot", "3", "--skill", "novice,0.5,beginner,0"}, "repeats novice"},
        {{"--bot", "3", "--skill", "strong,0.5,1"}, "repeats strong"},
        {{"--bot", "3", "--report", ""}, "--report needs a folder"},
    };
    for (const Case& c : cases) {
        BotOptions o;
        // An accepted set of options gives an empty message, in which nothing is found, so wrongly
        // accepting a case fails here as well as giving the wrong reason. A skill is a repeat when
        // it comes to the same player: 0 is the novice and 1 is the strong one.
        EXPECT_NE(parse(c.args, o).find(c.says), std::string::npos) << c.args[1] << " " << c.says;
    }
    BotOptions fine;
    // The limit is on runs times skills and includes its own value: 100000 of two skills is
    // exactly 200000 and passes, while 100001 of two, 200002, is refused above.
    EXPECT_EQ(parse({"--bot", "100000", "--skill", "beginner,strong"}, fine), "");
    // The beginner stands where 0.3 does in the figures, but is another player.
    BotOptions three;
    EXPECT_EQ(parse({"--bot", "3", "--skill", "beginner,0.3,novice"}, three), "");
    EXPECT_EQ(three.skills.size(), 3u);

    // The program says so and stops at once, rather than running out of memory.
    std::string dir = freshDir("refused");
    Process p = start({"--bot", "10000000", "--skill", "0.1,0.2,0.3", "--levels", "1"}, dir);
    ASSERT_TRUE(finish(p, 10s)) << "still running";
    // Code 2 is for work refused or a report not written, while a run that went wrong gives 1, as
    // the test of the stopped worker shows.
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_NE(p.errors().find("at most 200000"), std::string::npos) << p.errors();
}

TEST(Workbench, SummaryColumnsWidenToTheirValues) {
    // Scores of ten digits would run into the next column if the widths were fixed.
    ringshot::bot::ReportInput in = madeUp(3, 1000000000);
    // A designer's long step name is shown whole.
    const std::string longName = "Barriers, the long way round, with glides";
    in.steps = {{longName, 1}};
    // The runs name their step by text, so they must be renamed together with the list of steps or
    // the two would no longer match.
    for (RunRecord& r : in.runs) r.levelList[0].step = longName;
    std::ostringstream out;
    ringshot::bot::printSummary(ringshot::bot::figures(in), out);
    // The two spaces after the name show both that it was not cut and that a gap is left before
    // the next column.
    EXPECT_NE(out.str().find(longName + "  "), std::string::npos) << out.str();
    std::istringstream lines(out.str());
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("skill", 0) != 0 && line.rfind("beginner", 0) != 0) continue;
        std::istringstream words(line);
        // Two columns that touch would read as one word and lower the count. The header has ten
        // words for eight columns, because "score p90" and "before loss" are two words each.
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        // skill, runs, score, score p90, levels, before loss, throws, impossible
        EXPECT_EQ(w.size(), line.rfind("skill", 0) == 0 ? 10u : 8u) << out.str();
        ++checked;
    }
    // One header and one beginner line. Without this, a summary that printed neither would pass,
    // as the loop would have checked nothing.
    EXPECT_EQ(checked, 2) << out.str();
}

TEST(Workbench, AReportThatCannotBeWrittenSaysSoAndIsNotLeftLookingWhole) {
    ringshot::bot::ReportInput in = madeUp(4, 10);
    nlohmann::json f = ringshot::bot::figures(in);
    // The replay check further down takes the first of the hardest levels, which must exist.
    ASSERT_FALSE(f["hardest"].empty());

    // Folders where two of its files go; an old page from an earlier report.
    std::string dir = freshDir("in the way");
    // The inner folder keeps steps.csv from being empty, so it can neither be replaced by a file
    // nor removed as an empty folder.
    fs::create_directories(dir + "/steps.csv/x");
    fs::create_directories(dir + "/runs.csv/x");
    std::ofstream(dir + "/index.html") << "an older report";
    std::string error;
    EXPECT_FALSE(ringshot::bot::writeReport(dir, in, f, error));
    EXPECT_NE(error.find(dir + "/steps.csv"), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EISDIR)), std::string::npos) << error;
    // The old page must go even though the new report failed, or the folder would open as a
    // complete report with figures from another time.
    EXPECT_FALSE(fs::exists(dir + "/index.html"));
    // Names with ".writing" are files not yet finished, and a failed report may leave none of them
    // behind.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".writing"), std::string::npos) << e.path();

    // Taken out of the way, the same folder takes the whole report.
    fs::remove_all(dir + "/steps.csv");
    fs::remove_all(dir + "/runs.csv");
    ASSERT_TRUE(ringshot::bot::writeReport(dir, in, f, error)) << error;
    for (const char* file : {"index.html", "report.json", "steps.csv", "runs.csv", "plots.svg",
                             "survival.csv", "hardest.csv"})
        EXPECT_GT(fs::file_size(dir + "/" + file), 10u) << file;
    // The replay's name in the figures is relative to the report's folder.
    EXPECT_TRUE(fs::exists(dir + "/" + f["hardest"][0]["replay"].get<std::string>()));

    // A file that is not a folder, and no folder at all.
    std::ofstream(dir + "/plain") << "x";
    EXPECT_FALSE(ringshot::bot::writeReport(dir + "/plain", in, f, error));
    EXPECT_NE(error.find(dir + "/plain"), std::string::npos) << error;
    EXPECT_FALSE(ringshot::bot::writeReport("", in, f, error));
}

TEST(Workbench, AFullDiskFailsTheReportWithTheFileAndTheReason) {
    // Every file of the process limited to 8 KiB: the page (some 20 KiB) cannot be written.
    std::string dir = freshDir("full");
    std::string report = dir + "/report";
    // A write past the limit raises SIGXFSZ, which by default kills the process; only where that
    // signal is ignored or handled does the write fail with EFBIG. The exit code of 2 and the
    // EFBIG text below therefore also show that the program lived on to report the failure.
    Process p = start(
        {"--bot", "2", "--skill", "beginner", "--throws", "3", "--jobs", "1", "--report", report},
        dir, 8192);
    ASSERT_TRUE(finish(p, 60s)) << "still running";
    EXPECT_EQ(p.exitCode(), 2) << p.errors();
    EXPECT_NE(p.errors().find("cannot write " + report + "/"), std::string::npos) << p.errors();
    EXPECT_NE(p.errors().find(std::strerror(EFBIG)), std::string::npos) << p.errors();
    EXPECT_EQ(p.output().find("Report:"), std::string::npos) << p.output();
    EXPECT_FALSE(fs::exists(report + "/index.html"));
}

TEST(Workbench, AStoppedWorkerIsKilledAndItsRunReported) {
    std::string dir = freshDir("stopped");
    Process p = start(
        {"--bot", "2", "--jobs", "1", "--skill", "strong", "--levels", "30", "--hang", "2"}, dir);
    // A stopped worker neither ends nor answers, so nothing but the time set by `--hang` can tell
    // the workbench that it is lost. The worker must be found before the signal, and the 30 levels
    // keep it busy until then.
    std::vector<pid_t> workers = waitForWorkers(p.pid, 1);
    ASSERT_EQ(workers.size(), 1u);
    ::kill(workers[0], SIGSTOP);
    ASSERT_TRUE(finish(p, 40s)) << "the workbench waited on its stopped worker";
    EXPECT_EQ(p.exitCode(), 1) << p.errors();
    EXPECT_NE(p.output().find("strong seed 1: the worker stopped answering"), std::string::npos)
        << p.output();
    // Since a stopped process counts as running here, this holds only if the worker was really
    // killed and not just given up.
    EXPECT_FALSE(running(workers[0]));
}

TEST(Workbench, WorkersEndWithTheWorkbench) {
    // SIGTERM and SIGINT can be caught and passed on, but SIGKILL leaves the workbench no chance
    // to clean up, so the workers have to end without its help.
    for (int sig : {SIGTERM, SIGINT, SIGKILL}) {
        std::string dir = freshDir("killed-" + std::to_string(sig));
        // The huge number of levels makes sure the workers do not finish by themselves while the
        // test is looking.
        Process p =
            start({"--bot", "4", "--jobs", "2", "--skill", "strong", "--levels", "100000"}, dir);
        std::vector<pid_t> workers = waitForWorkers(p.pid, 2);
        ASSERT_EQ(workers.size(), 2u) << strsignal(sig);
        ::kill(p.pid, sig);
        ASSERT_TRUE(finish(p, 5s));
        bool gone = false;
        // The workers may end a little after their parent, so they get up to 100 looks of 20 ms,
        // about two seconds.
        for (int i = 0; i < 100 && !gone; ++i) {
            std::this_thread::sleep_for(20ms);
            gone = !running(workers[0]) && !running(workers[1]);
        }
        EXPECT_TRUE(gone) << "workers left running after " << strsignal(sig);
        // If the check failed, this keeps the workers from playing on after the test.
        for (pid_t w : workers) ::kill(w, SIGKILL);
    }
}

TEST(Workbench, ALevelNoThrowScoresEndsTheRunAndIsReported) {
    // A ball pushed far too weakly never reaches the first target: every throw falls back.
    std::string dir = freshDir("weak");
    std::string data = dir + "/weak.json";
    std::ofstream(data) << R"({"GameManeger": {"pushforce": 0.5}})";
    for (const char* skill : {"beginner", "strong"}) {
        ringshot::bot::RunOptions o;
        ASSERT_TRUE(ringshot::bot::parseSkill(skill, o.skill));
        o.seat.dataFile = data;
        // Must be above kMaxTriesAtLevel, or the run would end as "throws" before the limit on one
        // level could end it as "stuck".
        o.maxThrows = 200;
        RunRecord r = ringshot::bot::playRun(o);
        EXPECT_EQ(r.end, "stuck") << skill;
        EXPECT_EQ(r.throws, ringshot::bot::kMaxTriesAtLevel) << skill;
        ASSERT_EQ(r.levelList.size(), 1u);
        EXPECT_FALSE(r.levelList[0].scored);
        // Both players give up after the same number of tries, but only the strong one's failure
        // marks the level impossible; the beginner's run is merely stuck.
        EXPECT_EQ(r.levelList[0].impossible, std::string(skill) == "strong");
    }

    // The workbench lists it, with its replay, and it is no fault of the workbench's.
    BotOptions o;
    ASSERT_EQ(
        parse({"--bot", "1", "--skill", "beginner,strong", "--data", data, "--report", dir + "/r"},
              o),
        "");
    std::ostringstream out, err;
    EXPECT_EQ(ringshot::bot::runBot(o, kRingshot, out, err), 0) << out.str() << err.str();
    nlohmann::json report = nlohmann::json::parse(readAll(dir + "/r/report.json"));
    // The impossible level is listed ahead of the one where the beginner got stuck, and the checks
    // by index below depend on that order.
    ASSERT_FALSE(report["hardest"].empty());
    EXPECT_TRUE(report["hardest"][0]["impossible"].get<bool>());
    EXPECT_EQ(report["skills"]["strong"]["impossibleLevels"], 1);
    ASSERT_EQ(report["hardest"].size(), 2u);
    EXPECT_EQ(report["hardest"][1]["skill"], "beginner");
    EXPECT_TRUE(report["hardest"][1]["stuck"].get<bool>());
    std::string replay = readAll(dir + "/r/" + report["hardest"][0]["replay"].get<std::string>());
    EXPECT_NE(replay.find("# level 0 (score 0, step \"First level\") is up"), std::string::npos)
        << replay;
}

TEST(Workbench, StepNamesStayDataInReplaysCsvAndPage) {
    // A designer's name with a line break, a command after it, markup, a quote and a comma.
    const std::string name = "<b>Warm\nrun 600 # \"x\", y";
    std::string dir = freshDir("names");
    std::string data = dir + "/my steps.json";
    {
        nlohmann::json steps = nlohmann::json::array();
        steps.push_back({{"name", name},
                         {"startFrom", 1},
                         {"has3Guard", true},
                         {"rotateSpeeds", {60, -60}},
                         {"maxHeightOfPositionTarget", 0.6}});
        std::ofstream(data) << nlohmann::json{{"LevelDesigner", {{"steps", steps}}}}.dump();
    }
    const std::string reportDir = dir + "/my report";
    BotOptions o;
    // The data and the report named from where the workbench was started, as a designer does.
    const fs::path before = fs::current_path();
    // The options hold relative names, so both the parsing and the run take place in this folder.
    // The report is read back through the absolute `reportDir`.
    fs::current_path(dir);
    ASSERT_EQ(parse({"--bot", "8", "--skill", "beginner", "--levels", "4", "--data",
                     "my steps.json", "--report", "my report"},
                    o),
              "");
    std::ostringstream out, err;
    const int status = ringshot::bot::runBot(o, kRingshot, out, err);
    // The working folder belongs to the whole process, so it is put back before the status is
    // checked: a failing ASSERT leaves the test at once.
    fs::current_path(before);
    ASSERT_EQ(status, 0) << out.str() << err.str();
    nlohmann::json report = nlohmann::json::parse(readAll(reportDir + "/report.json"));
    ASSERT_FALSE(report["hardest"].empty());
    bool named = false;

    // Every line of every replay is a comment or a command the bot gives.
    for (const nlohmann::json& h : report["hardest"]) {
        named |= h["step"] == name;
        std::istringstream replay(readAll(reportDir + "/" + h["replay"].get<std::string>()));
        int lines = 0;
        for (std::string line; std::getline(replay, line); ++lines) {
            // Had the name's line break gone into a replay's comment as it is, the rest of the
            // name would start a line with "run", which is not in this list. A line without a
            // space is taken whole.
            std::string word = line.substr(0, line.find(' '));
            EXPECT_TRUE(word == "#" || word == "frames" || word == "drag" || word == "click" ||
                        word == "ad")
                << h["replay"] << ": " << line;
        }
        EXPECT_GT(lines, 2);
    }
    EXPECT_TRUE(named) << "no level of the named step among the hardest";

    // The CSV holds the name whole, in one field.
    bool inCsv = false;
    for (const auto& row : csv(readAll(reportDir + "/steps.csv"))) {
        // The header is counted too. A comma in the name left outside quotes would give its record
        // a 17th field, and an unquoted line break would split it in two.
        EXPECT_EQ(row.size(), 16u);
        inCsv |= row[0] == name;
    }
    EXPECT_TRUE(inCsv);
    for (const auto& row : csv(readAll(reportDir + "/hardest.csv"))) EXPECT_EQ(row.size(), 9u);

    // The page shows it as text, and its replay line works in a shell as it stands, from
    // another folder than the one the workbench was started in.
    std::string page = readAll(reportDir + "/index.html");
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;Warm"), std::string::npos);
    // Finds the first replay command by its options, then steps back to the tag that opens it; the
    // 6 is the length of "<code>". The text has to be unescaped, as a browser would do for someone
    // copying it.
    size_t at = page.find(" --headless --seed ");
    ASSERT_NE(at, std::string::npos);
    at = page.rfind("<code>", at);
    std::string command = unescapeHtml(page.substr(at + 6, page.find("</code>", at) - at - 6));
    // Starting from "/" breaks any path still relative to the test's folder, and the spaces in "my
    // steps.json" and "my report" break any path left unquoted. The piped "state" makes the
    // replayed game print its state, which is looked for below.
    std::string shell = "cd / && echo state | " + command + " > '" + dir + "/replayed.txt' 2>&1";
    EXPECT_EQ(std::system(shell.c_str()), 0) << command << "\n" << readAll(dir + "/replayed.txt");
    std::string replayed = readAll(dir + "/replayed.txt");
    EXPECT_NE(replayed.find("state: {"), std::string::npos) << replayed;
    EXPECT_EQ(replayed.find("error:"), std::string::npos) << replayed;
}

TEST(Bot, TheWorkbenchWritesItsReport) {
    std::string dir = freshDir("report");
    ringshot::bot::BotOptions o;
    const char* argv[] = {"ringshot", "--bot",  "3", "--skill",  "beginner,strong", "--levels",
                          "4",        "--jobs", "2", "--report", dir.c_str()};
    ASSERT_EQ(ringshot::bot::parseBotOptions(11, const_cast<char**>(argv), 1, o), "");
    std::ostringstream out, err;
    int status = ringshot::bot::runBot(o, RINGSHOT_BINARY_DIR "/ringshot", out, err);
    EXPECT_EQ(status, 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("6 runs"), std::string::npos) << out.str();

    std::ifstream html(dir + "/index.html");
    std::string page((std::istreambuf_iterator<char>(html)), {});
    EXPECT_NE(page.find("<svg"), std::string::npos);
    EXPECT_NE(page.find("Survival"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);  // self-contained, nothing to run
    // The first "http" in the page has to be the SVG namespace, which is a name and is not
    // fetched.
    EXPECT_EQ(page.find("http"), page.find("http://www.w3.org/2000/svg"));

    std::ifstream js(dir + "/report.json");
    nlohmann::json report = nlohmann::json::parse(js);
    EXPECT_EQ(report["throughput"]["runs"], 6);
    // The report puts the first level at index 0, ahead of the designer's steps, so "Warm-up" is
    // at 1.
    EXPECT_EQ(report["steps"][1]["name"], "Warm-up");
    EXPECT_GT(report["steps"][0]["skills"]["strong"]["levels"].get<int>(), 0);
    for (const char* csv : {"steps.csv", "runs.csv", "survival.csv", "hardest.csv"})
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + csv)) << csv;

    // Bad options are refused with a reason.
    ringshot::bot::BotOptions bad;
    const char* wrong[] = {"ringshot", "--bot", "3", "--skill", "expert"};
    EXPECT_NE(ringshot::bot::parseBotOptions(5, const_cast<char**>(wrong), 1, bad), "");
    const char* none[] = {"ringshot", "--bot", "0"};
    EXPECT_NE(ringshot::bot::parseBotOptions(3, const_cast<char**>(none), 1, bad), "");
}

// Replays are played back, not believed: the bot's own runs, played from their replays, give
// the bot's figures; a replay of other data, one whose end was tampered with and a file that
// is no replay are listed with their reasons and counted nowhere.
TEST(Workbench, RecordedRunsArePlayedIntoTheReport) {
    const std::string dir = freshDir("recorded");
    const std::string runs = dir + "/runs", botReport = dir + "/bot", played = dir + "/played";
    fs::create_directories(runs);
    BotOptions bot;
    ASSERT_EQ(parse({"--bot", "6", "--skill", "beginner", "--levels", "8", "--replays", runs,
                     "--report", botReport},
                    bot),
              "");
    std::ostringstream out, err;
    ASSERT_EQ(ringshot::bot::runBot(bot, kRingshot, out, err), 0) << out.str() << err.str();

    // The .rsr ending matters: the file has to be picked up as a replay and then rejected, not
    // passed over.
    std::ofstream(runs + "/notes.rsr") << "not a replay";
    platform::Replay replay;
    std::string why;
    ASSERT_TRUE(ringshot::readReplayFile(runs + "/beginner-1.rsr", replay, why)) << why;
    replay.score += 5;  // claims more than it plays to
    ASSERT_TRUE(ringshot::writeReplayFile(runs + "/boasting.rsr", replay, why)) << why;
    // The score is put back so that the changed data hash is the only thing wrong with the next
    // file, and the reason given must be about that. Flipping one bit guarantees a different hash.
    replay.score -= 5;
    replay.dataHash ^= 1;  // as if recorded on other steps
    ASSERT_TRUE(ringshot::writeReplayFile(runs + "/other-data.rsr", replay, why)) << why;

    BotOptions rec;
    ASSERT_EQ(
        parse({"--runs", runs, "--plot-step", "1", "--report", played, "--compare", botReport},
              rec),
        "");
    // No bot plays here, so no skill is set; the recorded runs are counted together under
    // "players".
    EXPECT_TRUE(rec.skills.empty());
    std::ostringstream out2, err2;
    ASSERT_EQ(ringshot::bot::runBot(rec, kRingshot, out2, err2), 0) << out2.str() << err2.str();

    const nlohmann::json a = nlohmann::json::parse(readAll(botReport + "/report.json"));
    const nlohmann::json b = nlohmann::json::parse(readAll(played + "/report.json"));
    // Nine files lie in the folder, and the three spoiled ones must not be counted.
    EXPECT_EQ(b["skills"]["players"]["runs"], 6);
    ASSERT_EQ(a["steps"].size(), b["steps"].size());
    int throws = 0;
    for (size_t i = 0; i < a["steps"].size(); ++i) {
        const nlohmann::json& bs = a["steps"][i]["skills"]["beginner"];
        const nlohmann::json& ps = b["steps"][i]["skills"]["players"];
        SCOPED_TRACE(a["steps"][i]["name"].get<std::string>());
        for (const char* key : {"levels", "throws", "scored", "ended", "misses"})
            EXPECT_EQ(bs[key], ps[key]) << key;
        throws += ps["throws"].get<int>();
    }
    // Equal figures would also come from two reports full of zeros, so the total has to show that
    // the six runs were really counted.
    EXPECT_GT(throws, 6);

    std::map<std::string, std::string> rejected;
    for (const nlohmann::json& r : b["rejected"]) rejected[r["file"]] = r["reason"];
    ASSERT_EQ(rejected.size(), 3u) << b["rejected"];
    // Indexing the map with a missing file would give an empty reason, so this also fails when
    // notes.rsr was not listed.
    EXPECT_NE(rejected["notes.rsr"], "");
    EXPECT_NE(rejected["boasting.rsr"].find("does not verify"), std::string::npos);
    EXPECT_NE(rejected["other-data.rsr"].find("recorded on other data"), std::string::npos);
    EXPECT_NE(out2.str().find("3 recorded run(s) not counted"), std::string::npos) << out2.str();

    // The page: what changed on top (nothing: the same runs), the reasons, the step plotted.
    const std::string page = readAll(played + "/index.html");
    // A missing sentence gives npos, which is not less than any position, so this checks both that
    // it is there and that it comes before the first plot.
    EXPECT_LT(page.find("No step&#39;s success rate changed beyond noise"), page.find("<svg"));
    EXPECT_NE(page.find("boasting.rsr"), std::string::npos);
    // `--plot-step 1` counts the designer's steps from 0, while the report has the first level in
    // front of them, so the same step is at index 2 here.
    const std::string step = a["steps"][2]["name"];  // LevelDesigner.steps[1]
    EXPECT_EQ(b["plot"]["step"], step);
    EXPECT_NE(page.find("Release points, " + step), std::string::npos);

    // A step that is not there is refused before anything is played.
    BotOptions wrong;
    // Parsing accepts any name; whether such a step exists is only found out in runBot(), which
    // then returns 2.
    ASSERT_EQ(parse({"--runs", runs, "--plot-step", "No such step"}, wrong), "");
    std::ostringstream out3, err3;
    EXPECT_EQ(ringshot::bot::runBot(wrong, kRingshot, out3, err3), 2);
    EXPECT_NE(err3.str().find("no step of that name"), std::string::npos) << err3.str();
}

// Only differences beyond noise are told, each with the runs behind its figures.
TEST(Workbench, ACompareTellsChangesBeyondNoise) {
    // Builds just the parts of a report needed for a comparison, with one skill. Success is scored
    // over throws, not over levels: 812 of 1230 is 66.0 %.
    auto report = [](std::vector<std::tuple<const char*, int, int, int>> steps) {
        nlohmann::json r = {{"steps", nlohmann::json::array()}};
        for (auto [name, levels, throws, scored] : steps)
            r["steps"].push_back(
                {{"name", name},
                 {"skills",
                  {{"beginner", {{"levels", levels}, {"throws", throws}, {"scored", scored}}}}}});
        return r;
    };
    const nlohmann::json old = report({{"Barriers", 812, 1230, 812},
                                       {"Glides", 500, 800, 464},
                                       {"Expert", 10, 15, 5},
                                       {"Gone", 100, 150, 100}});
    const nlohmann::json now = report({{"Barriers", 790, 1000, 790},
                                       {"Glides", 520, 830, 490},
                                       {"Expert", 10, 15, 12},
                                       {"New", 100, 150, 100}});
    const nlohmann::json c = ringshot::bot::changes(old, now, "/old");
    std::string all;
    for (const auto& s : c["sentences"]) all += s.get<std::string>() + "\n";
    // 66.0 % to 79.0 % over a thousand throws each is far beyond noise.
    EXPECT_NE(all.find("Barriers got easier for beginner: success 66.0% → 79.0% (+13.0 points; "
                       "812 and 790 levels met, 1,230 and 1,000 throws)."),
              std::string::npos)
        << all;
    // 58.0 % to 59.0 % is noise; 15 throws are too few to tell anything.
    EXPECT_EQ(all.find("Glides"), std::string::npos) << all;
    // From 5 to 12 of 15 throws is a jump from 33 % to 80 %, yet it must stay untold, so the size
    // of a change alone is not enough.
    EXPECT_EQ(all.find("Expert"), std::string::npos) << all;
    EXPECT_NE(all.find("New: a new step"), std::string::npos) << all;
    EXPECT_NE(all.find("Gone: in the old report, gone now"), std::string::npos) << all;
    // Steps that are new or gone get a sentence but no item; only Barriers has a measured change.
    EXPECT_EQ(c["items"].size(), 1u);

    // With the reports swapped the same change reads as a drop from 79.0 % to 66.0 %, and it must
    // come before the notes on new and gone steps.
    const nlohmann::json harder = ringshot::bot::changes(now, old, "/new");
    EXPECT_NE(harder["sentences"][0].get<std::string>().find("Barriers got harder"),
              std::string::npos)
        << harder;
}
