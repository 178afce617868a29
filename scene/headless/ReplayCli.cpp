/*
 * Moves replays between files and memory and plays them back in a headless session. A file is
 * checked, read within a size limit and decoded; its header becomes the session's options, the
 * scene is built, and the recorded ticks are fed to it frame by frame. The session records itself
 * while it plays, and that second replay is compared with the first. The command line entry prints
 * the comparison as JSON and turns it into an exit status.
 */
#include "scene/headless/ReplayCli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>

#include "game/daily/DailyRun.h"
#include "platform/headless.h"
#include "scene/headless/HeadlessSession.h"

namespace ringshot {

namespace {

std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The size is tested first because the subtraction would wrap around for a string shorter than the
// tail.
bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool writeReplayFile(const std::string& path, const platform::Replay& replay, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        if (endsWith(path, ".txt")) {
            out << platform::encodeReplayText(replay) << "\n";
        } else {
            const std::vector<uint8_t> bytes = platform::encodeReplay(replay);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        // Flushing here makes a failed write of buffered bytes show in the stream's state before
        // it is tested. A file that never opened skips the writing and ends in the same error
        // below.
        out.flush();
    }
    if (!out) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool readReplayFile(const std::string& path, platform::Replay& replay, std::string& error) {
    // The text form of the largest replay, and a line break.
    constexpr uint64_t kMaxFile = platform::Replay::kMaxBytes / 3 * 4 + 8;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Directories, pipes and devices are refused before the open, since opening or reading a pipe
    // could wait forever.
    if (!S_ISREG(st.st_mode)) {
        error = path + ": is not a file";
        return false;
    }
    if (uint64_t(st.st_size) > kMaxFile) {
        error = path + ": is larger than a replay can be";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(st.st_size));
    char buf[65536];
    // The limit is applied again while reading because the file may have grown since stat. The
    // loop stops at most one buffer past the limit, and the test after it then refuses the file.
    // The last read is usually short, so gcount says how much of the buffer is new.
    while (in && bytes.size() <= kMaxFile) {
        in.read(buf, sizeof buf);
        bytes.insert(bytes.end(), buf, buf + in.gcount());
    }
    if (in.bad() || bytes.size() > kMaxFile) {
        error = path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!platform::decodeReplayAny(bytes, replay, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

// Starts from default options, and only the data file and the pixels setting come from `base`; the
// caller's own seed, day, start score or frame limit therefore cannot change the playback. A
// dailyDay below zero leaves `daily` unset.
HeadlessOptions replayOptions(const platform::Replay& r, const HeadlessOptions& base) {
    HeadlessOptions o;
    o.dataFile = base.dataFile;
    o.seed = r.seed;
    if (r.dailyDay >= 0) o.daily = daily::dateOfDay(r.dailyDay);
    o.today = daily::dateOfDay(r.today);
    o.screen = {r.screenWidth, r.screenHeight};
    o.offline = r.reachability == uint8_t(platform::Reachability::NotReachable);
    o.startScore = static_cast<int>(r.startScore);
    o.languages = {r.language};
    o.settings = r.settings;
    o.pixels = base.pixels;
    return o;
}

// A true return means the replay was played to its end, not that it matched; the match is in
// result.asRecorded.
bool playReplay(const platform::Replay& replay, const HeadlessOptions& base, ReplayResult& result,
                std::string& error, ReplayWatch* watch, const nlohmann::json* data,
                const nlohmann::json* animations) {
    HeadlessSession s(replayOptions(replay, base));
    s.runtime().onLog([](platform::LogLevel, std::string_view) {});
    platform::DataIssues issues;
    if (!s.buildScene(issues, data, animations)) {
        error = "the data cannot be loaded" +
                (issues.errors.empty() ? std::string() : ": " + issues.errors.front());
        return false;
    }
    // Compared before the first frame, since other data would make the run drift and look like a
    // difference in the game itself.
    if (s.dataHash() != replay.dataHash) {
        error = "recorded on other data: it needs data hash " + hex(replay.dataHash) +
                ", this data hashes to " + hex(s.dataHash());
        return false;
    }
    platform::HeadlessRuntime& rt = s.runtime();
    platform::ReplayPlayer player(replay);
    player.setUp(rt.engine(), rt.ads(), rt.app());
    if (watch) watch->start(s);
    // A game that asks to quit ends the loop early; the shorter frame count then shows in the
    // comparison.
    while (!player.finished() && !rt.engine().quitRequested()) {
        s.frameTicks(player.next(rt.engine(), rt.ads(), rt.app()));
        if (watch) watch->frame(s);
    }
    result.replayed = s.replay();
    const platform::Replay& a = result.replayed;
    // The number of levels is compared before the loop below indexes both lists, so
    // replay.levels[i] stays in range. The loop stops at the first level that differs.
    bool same = a.score == replay.score && a.level == replay.level && a.endHash == replay.endHash &&
                a.levels.size() == replay.levels.size() && a.frameCount() == replay.frameCount();
    for (size_t i = 0; same && i < a.levels.size(); ++i)
        same = a.levels[i].frame == replay.levels[i].frame &&
               a.levels[i].hash == replay.levels[i].hash;
    result.asRecorded = same;
    // A day begun from the start screen's entry is known only once played.
    const DailyRun* d = s.scene().daily;
    result.endDay = d && d->active ? daily::dayNumber(d->date) : -1;
    return true;
}

int runReplayFile(const HeadlessOptions& options, std::ostream& out, std::ostream& err) {
    platform::Replay replay;
    std::string why;
    if (!readReplayFile(options.replayRun, replay, why)) {
        err << "ringshot: --replay-file " << why << "\n";
        return 2;
    }
    ReplayResult result;
    if (!playReplay(replay, options, result, why)) {
        err << "ringshot: --replay-file " << options.replayRun << ": " << why << "\n";
        // A replay that was read but cannot be played still prints a JSON line with the data hash
        // it needs. A file that cannot be read prints only to `err`.
        nlohmann::json j = {{"dataHash", hex(replay.dataHash)}, {"error", why}};
        out << j.dump() << "\n";
        return 2;
    }
    const platform::Replay& a = result.replayed;
    nlohmann::json j = {{"score", a.score},
                        {"level", a.level},
                        {"endHash", hex(a.endHash)},
                        {"frames", a.frameCount()},
                        {"dataHash", hex(replay.dataHash)},
                        {"asRecorded", result.asRecorded}};
    // The recorded values are added only on a mismatch. All four can equal the replayed ones,
    // because asRecorded also covers the frame and hash of every level start.
    if (!result.asRecorded)
        j["recorded"] = {{"score", replay.score},
                         {"level", replay.level},
                         {"endHash", hex(replay.endHash)},
                         {"frames", replay.frameCount()}};
    out << j.dump() << "\n";
    out.flush();
    return result.asRecorded ? 0 : 1;
}

}  // namespace ringshot
