// Kill -9 durability of the settings file, and many games saving to it at once.
//
//   ringshot_settings_kill [--cycles N] [--game FILE] [--dir DIR] [--seed N]
//   ringshot_settings_kill --writers N [--rounds R] [--saves M] [--game FILE] [--dir DIR]
//
// Each cycle starts a writer (this program with --writer FILE) that raises the best score and
// flips a switch, saving after every change and printing "saved N" once a save has returned,
// then kills it with SIGKILL at a random moment: before it has read the file, mid-save, between
// saves. Afterwards the file must load without a warning, hold a best score no lower than the
// last one confirmed saved, and nothing may have been kept aside as unreadable. Every few
// cycles the game itself (--game, build/ringshot) starts on the file and must show that best
// score. Exit status 0 when every cycle held, 1 otherwise.
//
// With --writers, each round starts N processes on one file at once: games (the game binary,
// headless) that flip the switches M times and score with the start screen's hint, and writers
// (this program with --merge-writer) that flip switches, raise the best and count their own key
// over M saves, keeping the best's run a save or more later (a kill may come between), now and
// then killed with SIGKILL mid-round. While they run the file is read
// over and over: it must never be empty or unreadable, and its best never lower than before.
// After the round it must load without a warning, hold a best no lower than any process
// confirmed, every writer's own count as it last saved it, a best run (if any) that is the best's
// own, and one whenever a writer kept the run of the best that stands; no temporary or copy kept
// aside; no process may warn. Every third round starts on no file, so the games' scores are the
// best.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBest = "Best score";
constexpr const char* kBestRun = "Best run";  // "run BEST WRITER": the run that set BEST

// The best score a stored best run says it set, or -1 when it says none.
int32_t runScore(const std::string& run) {
    int score = -1, id = -1;
    return std::sscanf(run.c_str(), "run %d %d", &score, &id) == 2 ? score : -1;
}

int writer(const std::string& file) {
    platform::Log log;
    log.setSink([](platform::LogLevel level, std::string_view text) {
        if (level != platform::LogLevel::Info)
            std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    });
    platform::FileSettingsStore store(file, log);
    for (int32_t best = store.getInt(kBest, 0);;) {
        ++best;
        store.setInt(kBest, best);
        store.setInt("Sound mute", best % 2);
        store.save();
        if (store.lastSaveFailed()) return 1;
        std::printf("saved %d\n", best);
        std::fflush(stdout);
    }
}

// One of many processes on the file: flips the switches at random, raises the best now and
// then, and counts its saves in a key of its own, printing "saved COUNT BEST" after each save.
int mergeWriter(const std::string& file, int id, int saves, uint64_t seed) {
    platform::Log log;
    log.setSink([](platform::LogLevel level, std::string_view text) {
        if (level != platform::LogLevel::Info)
            std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
    });
    platform::FileSettingsStore store(file, log);
    store.setMerge(kBest, {platform::SettingsMerge::Kind::Highest, {}});
    store.setMerge(kBestRun, {platform::SettingsMerge::Kind::Newer, {}, INT32_MAX, kBest});
    std::mt19937_64 rng(seed);
    const std::string own = "Writer " + std::to_string(id);
    int32_t best = store.getInt(kBest, 0);
    bool runPending = false;  // a best raised whose run has not ended yet
    for (int n = 1; n <= saves; ++n) {
        const char* key = rng() % 2 ? "Sound mute" : "Music mute";
        store.setInt(key, 1 - store.getInt(key, 0));
        store.setInt(own, n);
        int kept = 0;  // the best whose run this save keeps
        if (runPending && rng() % 2 == 0) {
            // The run ends some saves after it set the best, as a game's does.
            store.setString(kBestRun, "run " + std::to_string(best) + " " + std::to_string(id));
            store.setString("Last run", "run " + std::to_string(best) + " " + std::to_string(id));
            runPending = false;
            kept = best;
        }
        if (rng() % 8 == 0) {
            store.setInt(kBest, ++best);
            runPending = true;
        }
        store.save();
        if (store.lastSaveFailed()) return 1;
        std::printf("saved %d %d %d\n", n, best, kept);
        std::fflush(stdout);
    }
    return 0;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "drag X1 Y1 X2 Y2 0.3" from a state's hint.
std::string dragOf(const nlohmann::json& hint) {
    std::ostringstream d;
    d.precision(9);
    d << "drag " << hint["from"][0].get<double>() << " " << hint["from"][1].get<double>() << " "
      << hint["to"][0].get<double>() << " " << hint["to"][1].get<double>() << " 0.3\n";
    return d.str();
}

struct WriterFigures {
    int rounds = 0, processes = 0, killed = 0, samples = 0, faults = 0, runs = 0;
    long long saves = 0;
    int32_t best = 0;
};

// The rounds of --writers.
int manyWriters(const std::string& self, const std::string& game, const fs::path& dir, int writers,
                int rounds, int saves, uint64_t seed) {
    const fs::path file = dir / "settings.json";
    std::mt19937_64 rng(seed);
    WriterFigures f;
    for (int round = 0; round < rounds; ++round) {
        auto fault = [&](const std::string& what) {
            ++f.faults;
            std::cout << "FAULT in round " << round << ": " << what
                      << "\n  the file: " << readAll(file) << "\n";
        };
        if (round % 3 == 0) fs::remove(file);
        int32_t seen = 0;  // the highest best read from the file this round
        if (fs::exists(file)) {
            platform::SettingsValues::Map m;
            platform::SettingsValues::readText(readAll(file), m);
            seen = m.count(kBest) ? m[kBest] : 0;
        }

        struct Proc {
            soak::Child child;
            bool isGame = false, scores = false, killAt = false, done = false;
            int id = 0, lastSaved = 0;
            int32_t best = 0;     // confirmed: a writer's saved best, a game's shown best
            int32_t runKept = 0;  // the highest best whose run it saved
            std::string err, warnings;
            std::string partial;
        };
        std::vector<std::unique_ptr<Proc>> procs;
        const int games = std::max(1, writers / 2);
        for (int i = 0; i < writers; ++i) {
            auto p = std::make_unique<Proc>();
            p->id = i;
            p->isGame = i < games;
            p->scores = p->isGame && (i + round) % 2 == 1;
            p->killAt = !p->isGame && rng() % 4 == 0;  // killed partway through its saves
            p->err = (dir / ("proc-" + std::to_string(i) + ".err")).string();
            std::vector<std::string> argv;
            if (p->isGame)
                argv = {game,         "--headless", "--seed", std::to_string(seed + round * 31 + i),
                        "--settings", file.string()};
            else
                argv = {self,
                        "--merge-writer",
                        file.string(),
                        std::to_string(i),
                        std::to_string(saves),
                        std::to_string(rng())};
            if (!p->child.start(argv, {}, p->err)) {
                std::cerr << "cannot start " << argv[0] << "\n";
                return 1;
            }
            if (p->isGame) p->child.send("run 4\nstate\n");
            procs.push_back(std::move(p));
            ++f.processes;
        }

        // The games' script: the switches flipped over and over (the others score).
        std::string flips = "click SettingBtnClick\nrun 0.5\n";
        for (int n = 0; n < saves; ++n)
            flips += n % 3 == 0
                         ? "click SoundBtnClick\n"
                         : (n % 3 == 1 ? "click MusicBtnClick\n" : "click VibrationBtnClick\n");
        flips += "click SettingBtnClick\nrun 0.5\n";

        const auto deadline = soak::Clock::now() + std::chrono::seconds(120);
        for (size_t running = procs.size(); running > 0;) {
            // The file as any other game would read it now.
            if (fs::exists(file)) {
                ++f.samples;
                const std::string text = readAll(file);
                platform::SettingsValues::Map m;
                platform::SettingsValues::Texts texts;
                const auto report = platform::SettingsValues::readText(text, m, &texts);
                if (text.empty())
                    fault("the file was empty");
                else if (!report.clean())
                    fault("the file could not be read: " +
                          platform::SettingsValues::describe(text, report));
                else if (m.count(kBest) ? m[kBest] < seen : seen > 0)
                    fault("the best went down from " + std::to_string(seen));
                else if (auto run = texts.find(kBestRun);
                         run != texts.end() && runScore(run->second) != m[kBest])
                    fault("best score " + std::to_string(m[kBest]) + " is paired with \"" +
                          run->second + "\"");
                if (m.count(kBest)) seen = std::max(seen, m[kBest]);
            }
            running = 0;
            for (auto& p : procs) {
                if (p->done) continue;
                std::string line;
                soak::Child::Read r;
                const auto soon = soak::Clock::now() + std::chrono::milliseconds(3);
                while ((r = p->child.readLine(line, soon)) == soak::Child::Read::Line) {
                    if (line.rfind("saved ", 0) == 0) {
                        int n = 0, b = 0, kept = 0;
                        if (std::sscanf(line.c_str(), "saved %d %d %d", &n, &b, &kept) >= 2) {
                            p->lastSaved = n;
                            p->best = std::max<int32_t>(p->best, b);
                            p->runKept = std::max<int32_t>(p->runKept, kept);
                            ++f.saves;
                            if (p->killAt && n == saves / 2) {
                                p->child.kill();
                                ++f.killed;
                                r = soak::Child::Read::End;
                                break;
                            }
                        }
                    } else if (line.rfind("state: ", 0) == 0) {
                        const auto s = nlohmann::json::parse(line.substr(7), nullptr, false);
                        if (s.is_discarded()) continue;
                        p->best = std::max<int32_t>(p->best, s.value("bestScore", 0));
                        if (!p->partial.empty()) continue;  // the last state
                        p->partial = "sent";
                        // A scorer's best lands early among the others' flips.
                        const bool score = p->scores && s["hint"].is_object();
                        p->child.send((score ? dragOf(s["hint"]) + "run 3\n" : flips) +
                                      "state\nquit\n");
                        p->child.closeInput();
                        f.saves += score ? 1 : saves;
                    } else if (line.rfind("warning:", 0) == 0 || line.rfind("error:", 0) == 0) {
                        p->warnings += line + "\n";
                    }
                }
                if (r == soak::Child::Read::End) {
                    p->done = true;
                    const int status = p->child.wait(soak::Clock::now() + std::chrono::seconds(30));
                    if (status != 0 && status != -1 && !p->killAt)
                        fault("process " + std::to_string(p->id) + " ended with " +
                              soak::describeStatus(status));
                    if (std::string e = readAll(p->err); !e.empty() && !p->isGame)
                        fault("writer " + std::to_string(p->id) + " said: " + e);
                    if (!p->warnings.empty())
                        fault("game " + std::to_string(p->id) + " said: " + p->warnings);
                } else {
                    ++running;
                }
            }
            if (soak::Clock::now() > deadline) {
                fault("the round did not end within 120 s");
                for (auto& p : procs) p->child.kill();
                break;
            }
        }

        platform::Log log;
        std::string warnings;
        log.setSink([&](platform::LogLevel level, std::string_view text) {
            if (level != platform::LogLevel::Info) warnings += std::string(text) + "\n";
        });
        platform::FileSettingsStore store(file.string(), log);
        if (!warnings.empty()) fault("loading warned: " + warnings);
        int32_t confirmed = 0;
        for (auto& p : procs) {
            confirmed = std::max(confirmed, p->best);
            if (p->isGame) continue;
            // A writer killed may have saved again before the kill landed.
            const std::string own = "Writer " + std::to_string(p->id);
            const int32_t stored = store.getInt(own, -1);
            if (p->lastSaved > 0 && (p->killAt ? stored < p->lastSaved : stored != p->lastSaved))
                fault(own + " is " + std::to_string(stored) + ", its last save " +
                      std::to_string(p->lastSaved));
        }
        if (store.getInt(kBest, 0) < std::max(confirmed, seen))
            fault("best score " + std::to_string(store.getInt(kBest, 0)) + " is below " +
                  std::to_string(std::max(confirmed, seen)));
        // The best run goes with the best, and a run kept for the best that stands is not lost.
        std::string bestRun;
        const bool hasRun = store.getString(kBestRun, bestRun);
        if (hasRun && runScore(bestRun) != store.getInt(kBest, 0))
            fault("best score " + std::to_string(store.getInt(kBest, 0)) + " is paired with \"" +
                  bestRun + "\"");
        for (auto& p : procs)
            if (!p->isGame && p->runKept > 0 && p->runKept == store.getInt(kBest, 0) && !hasRun)
                fault("writer " + std::to_string(p->id) + " kept the run of best " +
                      std::to_string(p->runKept) + ", and it is lost");
        if (hasRun) ++f.runs;
        // A writer killed mid-save may leave its temporary; the next save clears it.
        if (round + 1 == rounds) {
            store.setInt("Rounds", rounds);
            store.save();
        }
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".corrupt") != std::string::npos) fault("a file was kept aside: " + name);
            if (name.ends_with(".tmp") && round + 1 == rounds)
                fault("a temporary was left: " + name);
        }
        f.best = std::max(f.best, store.getInt(kBest, 0));
        ++f.rounds;
    }
    std::cout << "settings writers test: " << f.rounds << " rounds of " << writers << " processes ("
              << f.processes << " in all, " << f.killed << " killed mid-round), " << f.saves
              << " saves, the file read " << f.samples
              << " times: never empty or unreadable, its best never lower (best " << f.best
              << "), never paired with another run's replay (" << f.runs
              << " rounds ended with a best run), " << f.faults << " faults\n";
    return f.faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = 40;
    int writers = 0, rounds = 6, savesEach = 100;
    std::string game = std::string(RINGSHOT_BINARY_DIR) + "/ringshot";
    std::string dir;
    uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--writer" && i + 1 < argc) return writer(argv[i + 1]);
        if (a == "--merge-writer" && i + 4 < argc)
            return mergeWriter(argv[i + 1], std::atoi(argv[i + 2]), std::atoi(argv[i + 3]),
                               std::strtoull(argv[i + 4], nullptr, 10));
        if (a == "--writers")
            writers = std::atoi(next().c_str());
        else if (a == "--rounds")
            rounds = std::atoi(next().c_str());
        else if (a == "--saves")
            savesEach = std::atoi(next().c_str());
        else if (a == "--cycles")
            cycles = std::atoi(next().c_str());
        else if (a == "--game")
            game = next();
        else if (a == "--dir")
            dir = next();
        else if (a == "--seed")
            seed = std::strtoull(next().c_str(), nullptr, 10);
        else {
            std::cerr << "usage: ringshot_settings_kill [--cycles N] [--game FILE] [--dir DIR] "
                         "[--seed N]\n"
                         "       ringshot_settings_kill --writers N [--rounds R] [--saves M] "
                         "[--game FILE] [--dir DIR] [--seed N]\n";
            return 2;
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (dir.empty())
        dir = (fs::temp_directory_path() / ("ringshot-settings-kill-" + std::to_string(::getpid())))
                  .string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = fs::path(dir) / "settings.json";
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (writers > 0) {
        const int status = manyWriters(self, game, dir, writers, rounds, savesEach, seed);
        if (status == 0) fs::remove_all(dir);
        return status;
    }
    std::mt19937_64 rng(seed);

    int32_t confirmed = 0;
    long long saves = 0;
    int faults = 0, gameChecks = 0;
    auto fault = [&](int cycle, const std::string& what) {
        ++faults;
        std::cout << "FAULT in cycle " << cycle << ": " << what << "\n  the file: " << readAll(file)
                  << "\n";
    };
    for (int cycle = 0; cycle < cycles; ++cycle) {
        soak::Child w;
        const std::string err = (fs::path(dir) / "writer.err").string();
        if (!w.start({self, "--writer", file.string()}, {}, err)) {
            std::cerr << "cannot start " << self << "\n";
            return 1;
        }
        // From at once (before the file is even read) to tens of milliseconds of saving.
        std::uniform_int_distribution<int> micros(0, cycle % 4 == 0 ? 2000 : 40000);
        std::this_thread::sleep_for(std::chrono::microseconds(micros(rng)));
        w.kill();
        std::string line;
        while (w.readLine(line, soak::Clock::now() + std::chrono::seconds(5)) ==
               soak::Child::Read::Line) {
            int n = 0;
            if (std::sscanf(line.c_str(), "saved %d", &n) == 1) {
                confirmed = std::max(confirmed, n);
                ++saves;
            }
        }
        if (std::string e = readAll(err); !e.empty()) fault(cycle, "the writer said: " + e);

        platform::Log log;
        std::string warnings;
        log.setSink([&](platform::LogLevel level, std::string_view text) {
            if (level != platform::LogLevel::Info) warnings += std::string(text) + "\n";
        });
        platform::FileSettingsStore store(file.string(), log);
        if (!warnings.empty()) fault(cycle, "loading warned: " + warnings);
        if (store.getInt(kBest, 0) < confirmed)
            fault(cycle, "best score " + std::to_string(store.getInt(kBest, 0)) +
                             " is below the saved " + std::to_string(confirmed));
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().find(".corrupt") != std::string::npos)
                fault(cycle, "a file was kept aside: " + entry.path().string());

        if (cycle % 5 == 4 || cycle + 1 == cycles) {
            ++gameChecks;
            soak::Child g;
            const std::string gameErr = (fs::path(dir) / "game.err").string();
            if (!g.start({game, "--headless", "--seed", "1", "--settings", file.string()}, {},
                         gameErr)) {
                std::cerr << "cannot start " << game << "\n";
                return 1;
            }
            g.send("frames 1\nstate\nquit\n");
            g.closeInput();
            int32_t shown = -1;
            std::string out;
            while (g.readLine(line, soak::Clock::now() + std::chrono::seconds(60)) ==
                   soak::Child::Read::Line) {
                if (line.rfind("state: ", 0) == 0)
                    shown = nlohmann::json::parse(line.substr(7)).value("bestScore", -1);
                else if (line.rfind("warning: settings file", 0) == 0)
                    out += line + "\n";
            }
            int status = g.wait(soak::Clock::now() + std::chrono::seconds(30));
            if (status != 0) fault(cycle, "the game ended with " + soak::describeStatus(status));
            if (!out.empty()) fault(cycle, "the game warned: " + out);
            if (shown < confirmed)
                fault(cycle, "the game shows best score " + std::to_string(shown) +
                                 " below the saved " + std::to_string(confirmed));
        }
    }
    std::cout << "settings kill test: " << cycles << " kill -9 cycles, " << saves
              << " saves confirmed, best score " << confirmed << " kept, " << gameChecks
              << " game starts on the file, " << faults << " faults\n";
    if (faults == 0) fs::remove_all(dir);
    return faults == 0 ? 0 : 1;
}
