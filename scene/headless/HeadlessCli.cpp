#include "scene/headless/HeadlessCli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "game/level/LevelDesigner.h"
#include "platform/headless.h"
#include "scene/GameScene.h"
#include "scene/headless/HeadlessSession.h"
#include "scene/headless/ReplayCli.h"

namespace ringshot {

namespace {

bool printIssues(const platform::DataIssues& issues, std::ostream& err) {
    for (const auto& w : issues.warnings) err << "warning: " << w << "\n";
    for (const auto& e : issues.errors) err << "error: " << e << "\n";
    err.flush();
    return issues.ok();
}

// One line of text split into words; "#" starts a comment.
std::vector<std::string> words(const std::string& line) {
    std::string text = line.substr(0, line.find('#'));
    std::istringstream ss(text);
    std::vector<std::string> out;
    for (std::string w; ss >> w;) out.push_back(w);
    return out;
}

// Commands are short lines. A stream that is not made of them (a device, a binary file, a
// file of NUL bytes) is refused once a line or the whole file passes its cap, before it fills
// memory.
constexpr size_t kMaxLineBytes = 4096;
constexpr uint64_t kMaxCommandFileBytes = uint64_t(64) << 20;

class CommandReader {
  public:
    enum class Read { Line, End, Refused };
    // `name` is how messages call the stream; `maxBytes` 0: no cap on the whole.
    CommandReader(std::istream& in, std::string name, uint64_t maxBytes)
        : in_(in), name_(std::move(name)), maxBytes_(maxBytes) {}

    Read next(std::string& line) {
        line.clear();
        std::streambuf* buf = in_.rdbuf();
        if (!buf || !in_.good()) return Read::End;
        ++lineNumber_;
        for (;;) {
            const int c = buf->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in_.setstate(std::ios::eofbit);
                return line.empty() ? Read::End : Read::Line;
            }
            if (maxBytes_ && ++bytes_ > maxBytes_)
                return refuse("is larger than " + std::to_string(maxBytes_ >> 20) + " MiB");
            if (c == '\n') return Read::Line;
            if (line.size() == kMaxLineBytes)
                return refuse("line " + std::to_string(lineNumber_) + " is longer than " +
                              std::to_string(kMaxLineBytes) + " bytes");
            line.push_back(static_cast<char>(c));
        }
    }
    const std::string& problem() const { return problem_; }

  private:
    Read refuse(const std::string& why) {
        problem_ = name_ + ": " + why;
        return Read::Refused;
    }
    std::istream& in_;
    std::string name_, problem_;
    uint64_t maxBytes_;
    uint64_t bytes_ = 0;
    size_t lineNumber_ = 0;
};

// Opens a file of commands: a regular file of at most kMaxCommandFileBytes, or a pipe. Returns
// an empty string, or the file's name and why it is refused.
std::string openCommandFile(const std::string& path, std::ifstream& in) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return path + ": is a folder, not a file of commands";
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return path + ": is not a file (a device or a socket)";
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > kMaxCommandFileBytes)
        return path + ": is larger than " + std::to_string(kMaxCommandFileBytes >> 20) + " MiB";
    in.open(path, std::ios::binary);
    if (!in) return path + ": cannot be read (" + std::strerror(errno) + ")";
    return {};
}

// The command line's session: log lines, and with --trace the recorder's events, go to `out`
// as they happen.
void attachOutput(HeadlessSession& s, const HeadlessOptions& options, std::ostream& out) {
    s.runtime().onLog([&out](platform::LogLevel level, std::string_view text) {
        out << platform::Log::levelName(level) << ": " << text << "\n";
    });
    if (options.trace)
        s.runtime().onEvent(
            [&out](const platform::TraceEvent& e) { out << platform::formatTrace(e) << "\n"; });
}

}  // namespace

namespace {
int playHeadless(HeadlessSession& s, const HeadlessOptions& options, std::istream& in,
                 std::ostream& out, std::ostream& err) {
    // Returns false when the run ends here; `status` then holds its exit status.
    auto play = [&](CommandReader& reader, int& status) {
        std::string line;
        for (CommandReader::Read r; (r = reader.next(line)) != CommandReader::Read::End;) {
            if (r != CommandReader::Read::Line) {
                err << "ringshot: " << reader.problem() << "\n";
                status = 2;
                return false;
            }
            auto w = words(line);
            if (!w.empty() && !s.execute(w, out, err)) {
                status = s.status();
                return false;
            }
        }
        return true;
    };
    int status = 0;
    if (!options.replayFile.empty()) {
        std::ifstream replay;
        std::string why = openCommandFile(options.replayFile, replay);
        if (!why.empty()) {
            err << "ringshot: --replay " << why << "\n";
            return 2;
        }
        CommandReader reader(replay, "--replay " + options.replayFile, kMaxCommandFileBytes);
        if (!play(reader, status)) return out.flush(), status;
    }
    CommandReader reader(in, "standard input", 0);
    if (play(reader, status)) status = s.status();
    out.flush();
    return status;
}
}  // namespace

int runHeadless(const HeadlessOptions& options, std::istream& in, std::ostream& out,
                std::ostream& err) {
    if (!options.replayRun.empty()) return runReplayFile(options, out, err);
    HeadlessSession s(options);
    attachOutput(s, options, out);
    int status = playHeadless(s, options, in, out, err);
    if (!options.recordFile.empty() && s.built()) {
        std::string why;
        if (!writeReplayFile(options.recordFile, s.replay(), why)) {
            err << "ringshot: --record " << why << "\n";
            if (status == 0) status = 2;
        }
    }
    return status;
}

int runScript(const HeadlessOptions& options, const std::string& scriptFile, double afterSeconds,
              std::ostream& out, std::ostream& err,
              const std::function<int(platform::Engine&)>& then) {
    HeadlessSession s(options);
    attachOutput(s, options, out);
    if (!scriptFile.empty()) {
        std::ifstream in;
        std::string why = openCommandFile(scriptFile, in);
        if (!why.empty()) {
            err << "ringshot: --script " << why << "\n";
            return 2;
        }
        CommandReader reader(in, "--script " + scriptFile, kMaxCommandFileBytes);
        std::string line;
        for (CommandReader::Read r; (r = reader.next(line)) != CommandReader::Read::End;) {
            if (r != CommandReader::Read::Line) {
                err << "ringshot: " << reader.problem() << "\n";
                return 2;
            }
            auto w = words(line);
            if (!w.empty() && !s.execute(w, out, err)) break;
        }
    }
    if (afterSeconds > 0) {
        char secs[64];
        std::snprintf(secs, sizeof secs, "%.6f", afterSeconds);
        s.execute({"run", secs}, out, err);
    }
    if (!s.ensureScene(err)) return s.status();
    return then(s.engine());
}

int runValidate(const std::string& file, std::ostream& out, std::ostream& err, bool recipes,
                bool sayOk) {
    GameDataFiles files = defaultDataFiles();
    files.overrides = file;
    nlohmann::json data, animations;
    platform::DataIssues issues;
    if (!loadGameData(files, data, animations, issues)) {
        printIssues(issues, err);
        return 2;
    }
    return validateGameData(data, animations, issues, out, err, recipes, sayOk);
}

int validateGameData(const nlohmann::json& data, const nlohmann::json& animations,
                     platform::DataIssues& issues, std::ostream& out, std::ostream& err,
                     bool recipes, bool sayOk) {
    // The whole scene as the game builds it at start-up, with the sprite and clip recipes a
    // screen needs (made, or only checked). Its one log line, the palette check, comes again
    // below in its place.
    platform::Engine engine;
    engine.log().setSink([](platform::LogLevel, std::string_view) {});
    SceneContent content;
    content.pixels = recipes;
    content.font = false;
    GameScene scene = buildGameScene(engine, data, animations, issues, content);
    if (!printIssues(issues, err)) return 2;
    LevelDesigner& designer = *scene.levelDesigner;
    engine.log().setSink([&out](platform::LogLevel level, std::string_view text) {
        if (level == platform::LogLevel::Info) return;
        out << platform::Log::levelName(level) << ": " << text << "\n";
    });
    // As the level designer's creation runs them, each line followed by its place.
    designer._faultPlace = [&out](const std::string& place) { out << "  at " << place << "\n"; };
    designer.checkDataOfSteps();
    designer._faultPlace = nullptr;
    designer.checkPalette();
    if (engine.quitRequested()) {
        out.flush();
        return 1;
    }
    // Silence would leave a designer wondering whether the file was read at all.
    if (sayOk) {
        const size_t steps = designer._steps.size(), colours = designer._gameObjectsColor.size();
        out << "ok: " << steps << (steps == 1 ? " step" : " steps") << ", palette of " << colours
            << (colours == 1 ? " colour" : " colours") << "\n";
    }
    out.flush();
    return 0;
}

}  // namespace ringshot
