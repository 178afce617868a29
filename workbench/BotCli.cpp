/*
 * Runs a batch of bot games and recorded replays across worker processes and gathers the results
 * into a report. The options become one numbered list of tasks, bot runs first and recorded files
 * after them. The parent cuts it into ranges and starts this same program once per range. Each
 * worker plays its range in order and writes a JSON line per result to a pipe the parent polls.
 * When a worker dies or falls silent, the parent charges the failure to the task it was on and
 * queues the rest again. Numbering must therefore come out the same on both sides.
 */
#include "workbench/BotCli.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <thread>

#include "game/level/LevelDesigner.h"
#include "scene/GameScene.h"
#include "scene/headless/HeadlessCli.h"
#include "workbench/Report.h"
#include "workbench/ReportRuns.h"

extern char** environ;

namespace ringshot::bot {

using nlohmann::json;

namespace {

// Keeps empty pieces: "a,,b" gives three, and an empty string gives one empty piece, so a stray
// comma reaches the caller as a name to judge.
std::vector<std::string> split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == c) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}

// The affinity mask comes first because it counts only the cores this process may run on, which
// can be fewer than the machine has. hardware_concurrency may answer 0 when it does not know,
// hence the floor of 1.
int coresAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

// Turns a task number into a run, the same way in the worker that plays it and in the parent when
// it reports a failure. With 100 runs and two skills, task 137 is the second skill with seed
// o.seed + 37, so every skill meets the same seeds. Needs at least one skill, as the list's size
// is a divisor.
RunOptions taskOptions(const BotOptions& o, int task) {
    RunOptions r;
    const int runs = std::max(1, o.runs);
    r.skill = o.skills[static_cast<size_t>(task / runs) % o.skills.size()];
    r.seat.seed = o.seed + static_cast<uint64_t>(task % runs);
    r.seat.dataFile = o.dataFile;
    r.seat.startScore = o.startScore;
    r.seat.daily = o.daily;
    r.pauseOnce = o.pauseOnce;
    r.restartOnce = o.restartOnce;
    r.maxLevels = o.maxLevels;
    r.maxThrows = o.maxThrows;
    // The command stream is kept only when a report is asked for. This is why a worker is handed
    // --report although it writes none itself.
    r.keepScript = !o.reportDir.empty();
    if (!o.replaysDir.empty())
        r.replayFile =
            o.replaysDir + "/" + r.skill.name + "-" + std::to_string(r.seat.seed) + ".rsr";
    return r;
}

std::string skillList(const BotOptions& o) {
    std::string s;
    for (size_t i = 0; i < o.skills.size(); ++i) s += (i ? "," : "") + o.skills[i].name;
    return s;
}

// The parent's view of one worker. It owns the tasks from first up to but not including last and
// plays them in order, so first + done is the task it is on. slot is its place in gWorkers, and
// buffer holds the bytes after the last complete line.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    int slot = -1;
    std::chrono::steady_clock::time_point heard;  // when it last sent anything
    int first = 0, last = 0;
    int done = 0;
    std::string buffer;
};

class Progress {
  public:
    Progress(int total, bool show) : total_(total), show_(show), start_(clock::now()) {}
    void update(int done, bool force = false) {
        if (!show_) return;
        auto now = clock::now();
        // At most ten redraws a second, as the polling loop calls this on every pass; force gets
        // the final state drawn whatever the time.
        if (!force && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        double secs = std::chrono::duration<double>(now - start_).count();
        const int width = 30;
        // Whole-number division rounds down: 50 of 200 runs fill 7 of the 30 places. An empty
        // batch shows a full bar instead of dividing by zero.
        int filled = total_ ? done * width / total_ : width;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(width, '.');
        std::ostringstream s;
        s << "\r[" << bar << "] " << done << "/" << total_ << " runs  " << static_cast<int>(secs)
          << " s";
        // The estimate takes the average pace so far: 50 of 200 runs in 20 s leaves 150 at 0.4 s
        // each, about 60 s. It needs one finished run to divide by.
        if (done > 0 && done < total_)
            s << "  about " << static_cast<int>(secs / done * (total_ - done)) << " s left";
        s << "   ";
        std::cerr << s.str() << std::flush;
    }
    void finish() {
        if (show_) std::cerr << "\n";
    }
    double seconds() const { return std::chrono::duration<double>(clock::now() - start_).count(); }

  private:
    using clock = std::chrono::steady_clock;
    int total_;
    bool show_;
    clock::time_point start_, last_{};
};

// The step names as the game shows them: blank ones are named by their index.
std::vector<std::pair<std::string, int>> stepList(const std::string& dataFile) {
    std::vector<std::pair<std::string, int>> steps;
    GameDataFiles files = defaultDataFiles();
    files.overrides = dataFile;
    json data, animations;
    platform::DataIssues issues;
    // Data that does not load gives an empty list, and the issues collected here are not printed;
    // botMain has the data validated before it gets this far.
    if (!loadGameData(files, data, animations, issues)) return steps;
    std::vector<Step> read;
    readSteps(platform::rootNode(data, issues).child("LevelDesigner"), read);
    for (size_t i = 0; i < read.size(); ++i)
        steps.push_back({stepName(read[i].name, i), read[i].startFrom});
    return steps;
}

// The step --plot-step names: N for LevelDesigner.steps[N], or a name. Empty, with why, when
// there is none such.
std::string chosenStep(const std::string& given,
                       const std::vector<std::pair<std::string, int>>& steps, std::string& why) {
    // Names are tried before numbers, so a step whose name is "3" wins over the step at index 3.
    for (const auto& st : steps)
        if (st.first == given) return st.first;
    if (given == "First level") return given;
    // Nine digits at most, so stoul cannot overflow; anything longer is treated as an unknown
    // name.
    if (!given.empty() && given.size() < 10 &&
        given.find_first_not_of("0123456789") == std::string::npos) {
        const size_t n = std::stoul(given);
        if (n < steps.size()) return steps[n].first;
        why = "the data has " + std::to_string(steps.size()) + " steps (0 to " +
              std::to_string(steps.size() - 1) + ")";
        return {};
    }
    why = "no step of that name; the steps are";
    for (size_t i = 0; i < steps.size(); ++i) why += (i ? ", " : " ") + steps[i].first;
    return {};
}

}  // namespace

// Fills o from the parsed command line and returns the first problem found, or an empty string.
// Workers go through it too, with arguments the parent built, which is why some checks are skipped
// for them.
std::string botOptions(const CommandLine& cl, BotOptions& o) {
    o.skills.clear();
    o.runs = cl.botRuns;
    o.worker = cl.botWorker;
    o.first = cl.firstTask;
    o.last = cl.lastTask;
    o.dataFile = cl.game.dataFile;
    // Without --seed the seeds start at 1, so two batches with the same options play the same
    // seeds.
    o.seed = cl.game.seed.value_or(1);
    o.startScore = cl.game.startScore;
    o.maxLevels = cl.levels;
    o.maxThrows = cl.throws;
    o.reportDir = cl.report;
    o.replaysDir = cl.replays;
    o.runsDir = cl.runs;
    o.plotStep = cl.plotStep;
    o.compareDir = cl.compare;
    o.daily = cl.game.daily;
    o.pauseOnce = cl.pauseOnce;
    o.restartOnce = cl.restartOnce;
    o.hangSeconds = cl.hang;
    o.jobs = cl.jobs;
    if (cl.skills)
        for (const std::string& s : split(*cl.skills, ',')) {
            Skill k;
            if (!parseSkill(s, k))
                return "--skill: " + s + " is not novice, beginner, strong or a number from 0 to 1";
            // Compared by value and not by spelling, so two ways of writing one level are caught
            // as a repeat.
            for (const Skill& had : o.skills)
                if (had.same(k))
                    return "--skill: " + s + " repeats " + had.name + "; give each skill once";
            o.skills.push_back(k);
        }
    // Recorded runs alone are played without the bot.
    const bool botToo = o.runs > 0 || o.runsDir.empty();
    if (o.skills.empty() && botToo) {
        Skill beginner, strong;
        parseSkill("beginner", beginner);
        parseSkill("strong", strong);
        o.skills = {beginner, strong};
    }
    if (!botToo && !o.skills.empty()) return "--skill needs --bot RUNS";
    if (!o.worker && !botToo) o.skills.clear();
    if (!o.worker && o.runs <= 0 && o.runsDir.empty()) return "--bot needs a number of runs";
    if (!o.runsDir.empty() && !std::filesystem::is_directory(o.runsDir))
        return "--runs " + o.runsDir + ": not a folder";
    if (!o.compareDir.empty() && !std::filesystem::is_regular_file(o.compareDir + "/report.json"))
        return "--compare " + o.compareDir + ": holds no report.json";
    if (o.plotStep && o.runsDir.empty()) return "--plot-step plots recorded runs: give --runs DIR";
    // Multiplied as long long: two ints large enough would overflow before the limit could be
    // tested.
    const long long total =
        static_cast<long long>(o.runs) * static_cast<long long>(o.skills.size());
    if (!o.worker && total > kMaxBotRuns)
        return "--bot " + std::to_string(o.runs) + " with " + std::to_string(o.skills.size()) +
               " skills is " + std::to_string(total) + " runs; at most " +
               std::to_string(kMaxBotRuns) + " at once";
    return "";
}

// Plays tasks o.first up to o.last and writes each result as one line of JSON. Nothing else about
// the batch is decided here: a crash simply ends the process, and the parent works out the rest
// from the lines it has received.
int runBotWorker(const BotOptions& o, std::ostream& out) {
    // One load of the data for all the games of this process.
    GameDataFiles files = defaultDataFiles();
    files.overrides = o.dataFile;
    json data, animations;
    platform::DataIssues issues;
    bool loaded = loadGameData(files, data, animations, issues);
    // The same border the parent uses: numbers below it are bot runs, and those from it on index
    // the recorded files.
    const int botTasks = o.runs * static_cast<int>(o.skills.size());
    std::vector<std::string> recorded;
    std::unique_ptr<RecordedPlayer> player;
    // The folder is listed and the player built only when this range reaches past the bot runs.
    if (o.last > botTasks && !o.runsDir.empty()) {
        recorded = recordedFiles(o.runsDir);
        player = std::make_unique<RecordedPlayer>(o.dataFile);
    }
    for (int t = o.first; t < o.last; ++t) {
        if (t >= botTasks) {
            const size_t i = static_cast<size_t>(t - botTasks);
            RecordedRun r;
            if (player && i < recorded.size())
                r = player->play(o.runsDir, recorded[i]);
            else
                r.rejected = "the folder changed while it was read";
            json j = r.toJson();
            // The task number is what marks a line as a finished result; the parent passes over
            // lines without it.
            j["task"] = t;
            out << j.dump() << "\n" << std::flush;
            continue;
        }
        RunOptions ro = taskOptions(o, t);
        // The games get pointers to data and animations, which live in this function and so
        // outlast every run of the loop.
        if (loaded) {
            ro.seat.data = &data;
            ro.seat.animations = &animations;
        }
        // A line a throw tells the workbench this worker still plays.
        ro.onThrow = [&out] { out << "{}\n" << std::flush; };
        RunRecord r = playRun(ro);
        json j = r.toJson();
        j["task"] = t;
        // Flushed at once, so a crash in a later run cannot take this result with it.
        out << j.dump() << "\n" << std::flush;
    }
    return 0;
}

namespace {

// The workers of the batch in progress, for the signal handler: they end with the workbench.
constexpr int kMaxWorkers = 4096;
// Process ids by slot, 0 meaning free. They are atomic because the signal handler may read them
// while the main loop is changing them.
std::atomic<pid_t> gWorkers[kMaxWorkers];

void killWorkers() {
    // The test for a positive pid matters: kill with 0 would signal this process's own group, and
    // with -1 every process it may signal.
    for (std::atomic<pid_t>& w : gWorkers)
        if (pid_t pid = w.load(); pid > 0) ::kill(pid, SIGKILL);
}

// After ending the workers it restores the default action and raises the signal again, so whoever
// started the workbench sees it end by that signal.
extern "C" void onFatalSignal(int sig) {
    killWorkers();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Installs the handler for the batch's life and puts back what was there.
class WorkerGuard {
  public:
    WorkerGuard() {
        struct sigaction sa {};
        sa.sa_handler = onFatalSignal;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &old_[i]);
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        // With SIGPIPE ignored, writing to an output whose reader has gone is a failed write and
        // does not end the workbench.
        sigaction(SIGPIPE, &ign, &oldPipe_);
        // A file that may grow no more (a size limit) is a write that fails, not an end.
        sigaction(SIGXFSZ, &ign, &oldSize_);
    }
    ~WorkerGuard() {
        // Also covers the early returns of runBot: when a later worker cannot be started, those
        // already running are ended here.
        killWorkers();
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
        sigaction(SIGPIPE, &oldPipe_, nullptr);
        sigaction(SIGXFSZ, &oldSize_, nullptr);
    }
    WorkerGuard(const WorkerGuard&) = delete;
    WorkerGuard& operator=(const WorkerGuard&) = delete;

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction old_[std::size(kSignals)]{};
    struct sigaction oldPipe_ {};
    struct sigaction oldSize_ {};
};

// Starts `args` with its standard output on `outFd`; it dies with this process. -1 on failure.
pid_t startWorker(const std::string& self, std::vector<std::string>& args, int outFd, int readFd) {
    // Built before the fork, since allocating memory in the child is not async-signal-safe. The
    // pointers lead into the strings of args, so args must stay unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    // The parent leaves here with the child's pid, or with -1 when the fork failed.
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    // Until the exec the child still has the workbench's handler and a copy of gWorkers, so a
    // signal in that gap would make it kill its sibling workers.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(s, SIG_DFL);
    ::dup2(outFd, 1);
    ::close(outFd);
    ::close(readFd);
    ::execve(self.c_str(), argv.data(), environ);
    ::_exit(127);
}

// The run a worker was playing when it failed, as a problem with its seed.
RunRecord failedRun(const BotOptions& o, int task, const std::string& end,
                    const std::string& problem) {
    // The dead worker could send nothing about this run, so its skill and seed are worked out
    // again from the task number.
    RunOptions ro = taskOptions(o, task);
    RunRecord r;
    r.skill = ro.skill.name;
    r.skillLevel = ro.skill.level;
    r.seed = ro.seat.seed;
    r.startScore = ro.seat.startScore;
    r.end = end;
    r.problem = problem;
    return r;
}

}  // namespace

// Returns 0 for a batch without problems, 1 when the figures list some, and 2 when the batch could
// not be started or its report not written. Everything the user can get wrong is checked before
// the first worker starts.
int runBot(const BotOptions& o, const std::string& self, std::ostream& out, std::ostream& err) {
    const long long asked =
        static_cast<long long>(o.runs) * static_cast<long long>(o.skills.size());
    const std::vector<std::string> recorded =
        o.runsDir.empty() ? std::vector<std::string>() : recordedFiles(o.runsDir);
    if (asked > kMaxBotRuns || (asked <= 0 && o.runsDir.empty())) {
        err << "ringshot: --bot: " << asked << " runs; from 1 to " << kMaxBotRuns << " at once\n";
        return 2;
    }
    if (recorded.size() > static_cast<size_t>(kMaxBotRuns)) {
        err << "ringshot: --runs " << o.runsDir << ": " << recorded.size() << " files; at most "
            << kMaxBotRuns << " at once\n";
        return 2;
    }
    const std::vector<std::pair<std::string, int>> steps = stepList(o.dataFile);
    std::string plotStep;
    if (o.plotStep) {
        std::string why;
        plotStep = chosenStep(*o.plotStep, steps, why);
        if (plotStep.empty()) {
            err << "ringshot: --plot-step " << *o.plotStep << ": " << why << "\n";
            return 2;
        }
    }
    json compared;
    if (!o.compareDir.empty()) {
        std::ifstream in(o.compareDir + "/report.json");
        // Parsing with exceptions off gives a discarded value for broken or unreadable text, which
        // the next test turns into a message.
        compared = json::parse(in, nullptr, false);
        if (compared.is_discarded() || !compared.is_object() || !compared.contains("steps")) {
            err << "ringshot: --compare " << o.compareDir
                << ": its report.json is not a workbench report\n";
            return 2;
        }
    }
    const int botTasks = static_cast<int>(asked);
    const int total = botTasks + static_cast<int>(recorded.size());
    if (total == 0) {
        err << "ringshot: --runs " << o.runsDir << ": the folder is empty\n";
        return 2;
    }
    // Never more workers than tasks or than slots in gWorkers, so spawn finds a free slot for
    // each.
    const int jobs =
        std::max(1, std::min({o.jobs > 0 ? o.jobs : coresAvailable(), total, kMaxWorkers}));
    // Small chunks keep every process busy to the end; each costs one start of the program.
    const int chunk = std::clamp(total / (jobs * 6), 1, 25);
    // Ranges leave out their end. 200 tasks on 8 processes give 200 / 48 = 4 to a chunk, so 50
    // ranges: 0 to 4, 4 to 8 and so on.
    std::deque<std::pair<int, int>> queue;
    for (int a = 0; a < total; a += chunk) queue.push_back({a, std::min(total, a + chunk)});

    // crashed holds replays that broke the game. They are kept apart from runs so that they show
    // as problems without counting as played.
    std::vector<RunRecord> runs, crashed;
    runs.reserve(static_cast<size_t>(std::min(total, 1 << 16)));
    std::vector<std::pair<std::string, std::string>> rejected;
    std::vector<ThrowPoint> throws;
    HardestRuns hardest;
    std::vector<Child> children;
    Progress progress(total, ::isatty(2));
    int done = 0;
    // Must exist before the first spawn, so that no worker runs without the handler that would end
    // it.
    WorkerGuard guard;
    using clock = std::chrono::steady_clock;
    const auto hangAfter = std::chrono::seconds(o.hangSeconds);

    // Starts one worker on a range and adds it to children. On failure it returns false with both
    // ends of any pipe closed; the range is already off the queue by then.
    auto spawn = [&](int first, int last) -> bool {
        int slot = -1;
        for (int k = 0; k < kMaxWorkers && slot < 0; ++k)
            if (gWorkers[k].load() == 0) slot = k;
        int fds[2];
        if (slot < 0 || pipe(fds) != 0) return false;
        std::vector<std::string> args = {self, "--bot-worker", "--tasks",
                                         std::to_string(first) + ":" + std::to_string(last)};
        // The worker gets the full number of runs and the full skill list, in order, although it
        // plays only a part: both are needed to turn a task number into a skill and a seed.
        if (o.runs > 0)
            args.insert(args.end(), {"--bot", std::to_string(o.runs), "--skill", skillList(o)});
        args.insert(
            args.end(),
            {"--seed", std::to_string(o.seed), "--levels", std::to_string(o.maxLevels), "--throws",
             std::to_string(o.maxThrows), "--start-score", std::to_string(o.startScore)});
        if (!o.dataFile.empty()) args.insert(args.end(), {"--data", o.dataFile});
        if (!o.reportDir.empty()) args.insert(args.end(), {"--report", o.reportDir});
        if (!o.replaysDir.empty()) args.insert(args.end(), {"--replays", o.replaysDir});
        if (!o.runsDir.empty()) args.insert(args.end(), {"--runs", o.runsDir});
        if (o.daily) args.insert(args.end(), {"--daily", daily::formatDate(*o.daily)});
        if (o.pauseOnce) args.push_back("--pause-once");
        if (o.restartOnce) args.push_back("--restart-once");
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        pid_t pid = startWorker(self, args, fds[1], fds[0]);
        // The parent must drop its copy of the writing end, or the pipe would never report its end
        // after the worker exits.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return false;
        }
        gWorkers[slot].store(pid);
        Child c;
        c.pid = pid;
        c.fd = fds[0];
        c.slot = slot;
        c.first = first;
        c.last = last;
        c.heard = clock::now();
        children.push_back(std::move(c));
        return true;
    };

    // Takes the complete lines out of the worker's buffer; a line cut off by the end of a read
    // waits there for the rest.
    auto take = [&](Child& c) {
        size_t pos;
        while ((pos = c.buffer.find('\n')) != std::string::npos) {
            std::string line = c.buffer.substr(0, pos);
            c.buffer.erase(0, pos + 1);
            json j = json::parse(line, nullptr, false);
            // Passes over the "{}" sent after each throw and any text that is not a result. Such
            // lines have already done their work by renewing the time the worker was last heard.
            if (j.is_discarded() || !j.is_object() || !j.contains("task")) continue;
            if (j.contains("file")) {
                RecordedRun r = RecordedRun::fromJson(j);
                const int t = j["task"].get<int>();
                const size_t i = static_cast<size_t>(t - botTasks);
                // Worker and parent list the folder separately, so a file added or removed in
                // between would shift the numbers. The name is compared to keep one file's result
                // from being filed under another.
                if (t < botTasks || i >= recorded.size() || recorded[i] != r.file) {
                    if (r.rejected.empty()) r.rejected = "the folder changed while it was read";
                }
                if (!r.rejected.empty()) {
                    rejected.push_back({r.file, r.rejected});
                } else {
                    runs.push_back(std::move(r.run));
                    for (ThrowPoint& p : r.throws) throws.push_back(std::move(p));
                }
            } else {
                runs.push_back(RunRecord::fromJson(j));
                hardest.add(runs, runs.size() - 1);
            }
            // Rejected files count too: done must move past every task answered, or first + done
            // would point at the wrong one after a crash.
            ++c.done;
            ++done;
        }
    };

    // Goes on while workers remain even with the queue empty, because a worker that dies may put
    // the rest of its range back.
    while (!queue.empty() || !children.empty()) {
        while (!queue.empty() && static_cast<int>(children.size()) < jobs) {
            auto [a, b] = queue.front();
            queue.pop_front();
            if (!spawn(a, b)) {
                err << "ringshot: cannot start " << self << ": " << std::strerror(errno) << "\n";
                return 2;
            }
        }
        std::vector<pollfd> fds;
        for (const Child& c : children) fds.push_back({c.fd, POLLIN, 0});
        // Wakes at least every 200 ms, so silent workers are noticed and the progress line moves
        // even when nothing arrives. An interrupted poll counts as a pass with no news.
        if (poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
        const auto now = clock::now();
        for (size_t i = 0; i < children.size();) {
            Child& c = children[i];
            bool closed = false, hung = false;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[65536];
                // One read per worker on each pass. Output left in the pipe by a worker that has
                // ended is read on later passes, and only the empty read after it marks the worker
                // closed.
                ssize_t n = read(c.fd, buf, sizeof buf);
                if (n > 0) {
                    c.buffer.append(buf, static_cast<size_t>(n));
                    c.heard = now;
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    // End of the pipe: the worker has exited, whether it finished its range or
                    // died in it.
                    closed = true;
                }
                take(c);
            }
            // Any output renews the time, and a bot run sends a line after every throw, so the
            // limit applies to a single throw and not to a whole run.
            if (!closed && now - c.heard > hangAfter) {
                // Stopped, spinning or waiting on something that never comes: end it.
                ::kill(c.pid, SIGKILL);
                closed = hung = true;
            }
            if (!closed) {
                ++i;
                continue;
            }
            close(c.fd);
            int status = 0;
            // Collects the exit status for the messages below and keeps the ended worker from
            // staying behind as a zombie. A worker killed above has its SIGKILL already, so the
            // wait is short.
            waitpid(c.pid, &status, 0);
            gWorkers[c.slot].store(0);
            // A worker that died took the run it was playing with it: a problem. The rest
            // of its runs are played again by another.
            if (c.first + c.done < c.last && c.first + c.done >= botTasks) {
                // A replay the game could not play through: a problem, and not counted.
                const std::string file = recorded[static_cast<size_t>(c.first + c.done - botTasks)];
                const std::string what =
                    hung ? "the worker stopped answering while playing it; killed"
                    : WIFSIGNALED(status)
                        ? std::string("the game crashed playing it: ") + strsignal(WTERMSIG(status))
                        : "the game stopped with status " + std::to_string(WEXITSTATUS(status)) +
                              " playing it";
                // Entered twice on purpose: the file joins the rejected ones, and a record under
                // kPlayers carries the problem.
                rejected.push_back({file, what});
                RunRecord r;
                r.skill = kPlayers;
                r.skillLevel = kPlayersLevel;
                r.end = hung ? "hung" : "crashed";
                r.problem = what + ": " + file;
                crashed.push_back(std::move(r));
                ++done;
            } else if (c.first + c.done < c.last) {
                // Tasks are answered in order, so the first one without an answer is the one being
                // played.
                const int t = c.first + c.done;
                if (hung)
                    runs.push_back(failedRun(o, t, "hung",
                                             "the worker stopped answering: nothing for " +
                                                 std::to_string(o.hangSeconds) +
                                                 " s within a throw; killed"));
                else
                    runs.push_back(failedRun(
                        o, t, "crashed",
                        WIFSIGNALED(status)
                            ? std::string("the game crashed: ") + strsignal(WTERMSIG(status))
                            : "the game stopped with status " +
                                  std::to_string(WEXITSTATUS(status))));
                ++done;
            }
            // Skips the failed task so that it cannot fail again for ever. A worker on 10 to 20
            // that dies after three results fails task 13, and 14 to 20 goes back on the queue.
            // After a full range, or a failure on its last task, nothing is left to queue.
            if (c.first + c.done + 1 < c.last) queue.push_back({c.first + c.done + 1, c.last});
            // Both lists lose the same place and i stays put, so the next worker still lines up
            // with its own poll result.
            children.erase(children.begin() + static_cast<long>(i));
            fds.erase(fds.begin() + static_cast<long>(i));
        }
        progress.update(done);
    }
    progress.update(done, true);
    progress.finish();

    ReportInput in;
    in.runs = std::move(runs);
    // Results arrive in whatever order the workers finish. Sorting by skill level, then name, then
    // seed gives the report an order that does not depend on timing.
    std::sort(in.runs.begin(), in.runs.end(), [&](const RunRecord& a, const RunRecord& b) {
        if (a.skill != b.skill)
            return a.skillLevel != b.skillLevel ? a.skillLevel < b.skillLevel : a.skill < b.skill;
        return a.seed < b.seed;
    });
    if (!o.runsDir.empty()) in.skills.push_back(kPlayers);
    for (const Skill& s : o.skills) in.skills.push_back(s.name);
    in.steps = steps;
    in.dataFile = o.dataFile;
    in.botRuns = o.runs;
    in.program = self;
    in.runsDir = o.runsDir;
    // Sorted for the same reason: the order of rejection depends on which worker came first.
    std::sort(rejected.begin(), rejected.end());
    in.rejected = std::move(rejected);
    in.throws = std::move(throws);
    in.plotStep = plotStep;
    in.crashed = std::move(crashed);
    in.compared = std::move(compared);
    in.comparedDir = o.compareDir;
    in.seed = o.seed;
    in.maxLevels = o.maxLevels;
    in.startScore = o.startScore;
    in.seconds = progress.seconds();
    in.jobs = jobs;
    json f = figures(in);
    // Printed before the report is written, so a report that cannot be written still leaves the
    // summary.
    printSummary(f, out);
    if (!o.reportDir.empty()) {
        std::string error;
        if (!writeReport(o.reportDir, in, f, error)) {
            err << "ringshot: " << error << "\n";
            return 2;
        }
        out << "Report: " << o.reportDir << "/index.html\n";
    }
    return f["problems"].empty() ? 0 : 1;
}

// Reads and checks in one call; options that do not parse are returned as a problem without
// reaching botOptions.
std::string parseBotOptions(int argc, char** argv, int from, BotOptions& o) {
    CommandLine cl;
    std::string problem = parseCommandLine(argc, argv, from, cl);
    return problem.empty() ? botOptions(cl, o) : problem;
}

int botMain(const CommandLine& cl, const char* argv0) {
    BotOptions o;
    std::string problem = botOptions(cl, o);
    if (!problem.empty()) {
        std::cerr << "ringshot: " << problem << "\n(see ringshot --help)\n";
        return 2;
    }
    // Workers branch off before the validation below, so the data is judged once per batch and not
    // once per worker.
    if (o.worker) return runBotWorker(o, std::cout);
    // The data gets the verdict and the lines --validate gives it, once, before any run.
    if (runValidate(o.dataFile, std::cerr, std::cerr, /*recipes=*/false, /*sayOk=*/false) != 0)
        return 2;
    // The workers are this very program.
    char self[4096];
    // readlink adds no terminating zero, so the path is built from the returned length. If the
    // link cannot be read, the name the program was called by is used.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv0);
    return runBot(o, path, std::cout, std::cerr);
}

}  // namespace ringshot::bot
