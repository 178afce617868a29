// Kill -9 durability of the settings file.
//
//   ringshot_settings_kill [--cycles N] [--game FILE] [--dir DIR] [--seed N]
//
// Each cycle starts a writer (this program with --writer FILE) that raises the best score and
// flips a switch, saving after every change and printing "saved N" once a save has returned,
// then kills it with SIGKILL at a random moment: before it has read the file, mid-save, between
// saves. Afterwards the file must load without a warning, hold a best score no lower than the
// last one confirmed saved, and nothing may have been kept aside as unreadable. Every few
// cycles the game itself (--game, build/ringshot) starts on the file and must show that best
// score. Exit status 0 when every cycle held, 1 otherwise.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "child.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBest = "Best score";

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

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = 40;
    std::string game = std::string(RINGSHOT_BINARY_DIR) + "/ringshot";
    std::string dir;
    uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--writer" && i + 1 < argc) return writer(argv[i + 1]);
        if (a == "--cycles")
            cycles = std::atoi(next().c_str());
        else if (a == "--game")
            game = next();
        else if (a == "--dir")
            dir = next();
        else if (a == "--seed")
            seed = std::strtoull(next().c_str(), nullptr, 10);
        else {
            std::cerr << "usage: ringshot_settings_kill [--cycles N] [--game FILE] [--dir DIR] "
                         "[--seed N]\n";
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
