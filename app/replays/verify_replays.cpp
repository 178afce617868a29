// Plays replay files back without a screen and prints one line of JSON for each (the same in
// every build: scripts/web.sh test runs the WebAssembly build under Node against the native one).
//
//   ringshot_verify_replays FILE...                  a line per file; exit 1 when one does not
//                                                    end as recorded, 2 when one cannot be read
//   ringshot_verify_replays --compare LINES FILE...  also compares with the lines another build
//                                                    printed: exit 1 at any difference, naming
//                                                    the first level where the two part
//   ringshot_verify_replays --features FILE...       also exit 1 unless the files between them
//                                                    have every feature the set must show
// Standard error gets the speed: frames a second and the multiple of real time.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "scene/headless/ReplayCheck.h"
#include "scene/headless/ReplayCli.h"

using nlohmann::json;

namespace {

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string compare;
    bool features = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--compare" && i + 1 < argc)
            compare = argv[++i];
        else if (a == "--features")
            features = true;
        else
            files.push_back(a);
    }
    if (files.empty()) {
        std::cerr << "usage: ringshot_verify_replays [--compare LINES] [--features] FILE...\n";
        return 2;
    }
    std::map<std::string, json> others;
    if (!compare.empty()) {
        std::ifstream in(compare);
        std::string line;
        while (std::getline(in, line)) {
            json j = json::parse(line, nullptr, false);
            if (j.is_object() && j.contains("file")) others[j["file"].get<std::string>()] = j;
        }
        if (!in.eof() || others.empty()) {
            std::cerr << "ringshot_verify_replays: " << compare << ": no lines to compare with\n";
            return 2;
        }
    }

    int status = 0;
    double wall = 0, played = 0, frames = 0;
    std::string longest;
    double longestSeconds = -1, longestWall = 0, longestFrames = 0;
    json census = json::object();
    for (const std::string& path : files) {
        platform::Replay replay;
        std::string why;
        if (!ringshot::readReplayFile(path, replay, why)) {
            std::cerr << "ringshot_verify_replays: " << why << "\n";
            status = 2;
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        json out = ringshot::checkReplay(replay);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out["file"] = baseName(path);
        std::cout << out.dump() << "\n";
        if (out.contains("error")) {
            std::cerr << "ringshot_verify_replays: " << path << ": " << out["error"] << "\n";
            status = 2;
            continue;
        }
        if (!out["asRecorded"].get<bool>()) {
            std::cerr << "ringshot_verify_replays: " << path << ": does not end as recorded\n";
            status = std::max(status, 1);
        }
        wall += took;
        played += out["seconds"].get<double>();
        frames += out["frames"].get<double>();
        if (out["seconds"].get<double>() > longestSeconds) {
            longest = path;
            longestSeconds = out["seconds"].get<double>();
            longestWall = took;
            longestFrames = out["frames"].get<double>();
        }
        for (auto& [key, value] : out["features"].items())
            census[key] = census.value(key, 0) +
                          (value.is_boolean() ? int(value.get<bool>()) : value.get<int>());
        if (!compare.empty()) {
            auto it = others.find(out["file"].get<std::string>());
            const std::string diff = it == others.end()
                                         ? std::string("not in ") + compare
                                         : ringshot::compareOutcomes(out, it->second);
            if (!diff.empty()) {
                std::cerr << "ringshot_verify_replays: " << path << ": this build and " << compare
                          << " part at " << diff << "\n";
                status = std::max(status, 1);
            }
        }
    }
    if (features) {
        std::cerr << "ringshot_verify_replays: the set has " << census.dump() << "\n";
        for (const char* key : {"glides", "barriers", "wallBounces", "barrierBounces", "continues",
                                "pauses", "restarts", "daily"})
            if (census.value(key, 0) <= 0) {
                std::cerr << "ringshot_verify_replays: no run of the set has " << key << "\n";
                status = std::max(status, 1);
            }
    }
    auto speed = [](double f, double s, double w) {
        std::ostringstream o;
        o.precision(4);
        o << f << " frames (" << s << " s of play) in " << w << " s: " << (w > 0 ? f / w : 0)
          << " frames/s, " << (w > 0 ? s / w : 0) << "x real time";
        return o.str();
    };
    std::cerr << "ringshot_verify_replays: " << files.size() << " replays, "
              << speed(frames, played, wall) << "\n";
    if (!longest.empty())
        std::cerr << "ringshot_verify_replays: the longest, " << baseName(longest) << ", "
                  << speed(longestFrames, longestSeconds, longestWall) << "\n";
    if (!compare.empty() && status == 0)
        std::cerr << "ringshot_verify_replays: every replay is the same in " << compare << "\n";
    return status;
}
