/*
 * Drives the game without a window from lines of text, and checks game data without playing it.
 * CommandReader cuts a stream into lines of limited length, words() splits them, and
 * Session::execute turns each command into calls on the headless runtime. The scene is built by
 * the first command that needs it, so the network and ads commands can set up the world
 * beforehand. runHeadless plays a file and then standard input in one session, while runScript
 * plays a file and passes the engine on to its caller. runValidate and validateGameData build the
 * same scene and run the level designer's checks on it.
 */
#include "app/headless/HeadlessCli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

#include "app/headless/CliNumbers.h"
#include "app/headless/GameState.h"
#include "app/scene/GameScene.h"
#include "app/scene/StartScore.h"
#include "game/daily/DailyRun.h"
#include "game/level/LevelDesigner.h"
#include "platform/ads.h"
#include "platform/camera.h"
#include "platform/headless.h"
#include "platform/ui.h"

namespace ringshot {

using platform::Vec2;
using platform::Vec3;

namespace {

// Warnings are printed but do not count as failure; the result is false only when there are
// errors.
bool printIssues(const platform::DataIssues& issues, std::ostream& err) {
    for (const auto& w : issues.warnings) err << "warning: " << w << "\n";
    for (const auto& e : issues.errors) err << "error: " << e << "\n";
    err.flush();
    return issues.ok();
}

// One line of text split into words; "#" starts a comment.
std::vector<std::string> words(const std::string& line) {
    // A "#" cuts the line even inside a word. Without one, find gives npos and substr keeps the
    // whole line. A blank or comment line yields no words, and callers must skip it, since execute
    // reads w[0] at once.
    std::string text = line.substr(0, line.find('#'));
    std::istringstream ss(text);
    std::vector<std::string> out;
    for (std::string w; ss >> w;) out.push_back(w);
    return out;
}

// Points are turned into 32-bit float pixels; far beyond any screen they stop being points.
constexpr double kMaxCoordinate = 1e6;
// No command runs more frames than the frame counter holds.
constexpr int kMaxFrames = std::numeric_limits<int>::max();
// 2147483647 / 60 is 35791394.1, cut down to whole seconds so the frame count still fits an int.
constexpr double kMaxSeconds = 35791394;  // kMaxFrames frames of 1/60 s, whole seconds

// Leaves v untouched when the word is refused, as seconds() and onOff() do.
bool coordinate(const std::string& s, double& v) {
    auto n = parseDecimal(s, -kMaxCoordinate, kMaxCoordinate);
    if (n) v = *n;
    return n.has_value();
}

bool seconds(const std::string& s, double& v) {
    auto n = parseDecimal(s, 0, kMaxSeconds);
    if (n) v = *n;
    return n.has_value();
}

// Frames for SECONDS of game time (a hair of slack against float rounding).
int framesFor(double secs, double dt) {
    // Rounds up, so 0.26 s at 60 frames a second is 15.6 and gives 16. Without the slack, a
    // quotient of 15.0000001 for 0.25 s would give 16 instead of 15. The cap is applied while the
    // value is still a double, because converting one too large for int is undefined.
    return static_cast<int>(std::min<double>(std::ceil(secs / dt - 1e-6), kMaxFrames));
}

const std::string kSecondsRange = decimalRange(0, kMaxSeconds);
const std::string kPointRange = decimalRange(-kMaxCoordinate, kMaxCoordinate);

// A word of the input as it may be shown: control bytes, and anything beyond ASCII that a
// terminal could take for one, are written \xNN; a long word is cut.
std::string shown(const std::string& word) {
    constexpr size_t kMaxShown = 64;
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        // The limit counts bytes of the word, not of the escaped text. A word of 64 bytes is shown
        // whole; one of 70 shows its first 64 and then "... (70 bytes)".
        if (i == kMaxShown) return out + "... (" + std::to_string(word.size()) + " bytes)";
        const unsigned char c = static_cast<unsigned char>(word[i]);
        // A backslash is doubled, so a typed \x1b cannot be mistaken for the escape of a real
        // control byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

bool onOff(const std::string& s, bool& v) {
    if (s == "on")
        v = true;
    else if (s == "off")
        v = false;
    else
        return false;
    return true;
}

// Commands are short lines. A stream that is not made of them (a device, a binary file, a
// file of NUL bytes) is refused once a line or the whole file passes its cap, before it fills
// memory.
constexpr size_t kMaxLineBytes = 4096;
// 64 MiB, or 67108864 bytes. Messages shift the number back by 20 bits to print it as MiB.
constexpr uint64_t kMaxCommandFileBytes = uint64_t(64) << 20;

// Reads one line at a time and keeps the first reason for refusing the stream. It holds a
// reference to the stream, which must outlive it. After Refused the callers stop reading and print
// problem().
class CommandReader {
  public:
    enum class Read { Line, End, Refused };
    // `name` is how messages call the stream; `maxBytes` 0: no cap on the whole.
    CommandReader(std::istream& in, std::string name, uint64_t maxBytes)
        : in_(in), name_(std::move(name)), maxBytes_(maxBytes) {}

    // Takes bytes straight from the stream's buffer, so the length is checked before each byte is
    // stored. std::getline would first read the whole line into memory.
    Read next(std::string& line) {
        line.clear();
        std::streambuf* buf = in_.rdbuf();
        if (!buf || !in_.good()) return Read::End;
        ++lineNumber_;
        for (;;) {
            const int c = buf->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                // sbumpc goes past the stream object, so the end has to be marked by hand; the
                // next call then sees it and returns End. A last line without a newline is still
                // handed out first.
                in_.setstate(std::ios::eofbit);
                return line.empty() ? Read::End : Read::Line;
            }
            // Newlines count toward the cap too. With a cap of 0 the bytes are not counted at all.
            if (maxBytes_ && ++bytes_ > maxBytes_)
                return refuse("is larger than " + std::to_string(maxBytes_ >> 20) + " MiB");
            if (c == '\n') return Read::Line;
            // Tested before the byte is added, so a line of exactly 4096 bytes passes and the next
            // byte is refused.
            if (line.size() == kMaxLineBytes)
                return refuse("line " + std::to_string(lineNumber_) + " is longer than " +
                              std::to_string(kMaxLineBytes) + " bytes");
            // A carriage return before the newline is kept here; words() drops it later as white
            // space.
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
    // The kind of file is looked at before it is opened, because opening a device can already
    // block or have an effect.
    if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return path + ": is a folder, not a file of commands";
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return path + ": is not a file (a device or a socket)";
    // A pipe has no size to test here, so for it the cap rests on CommandReader's own count. That
    // count also covers a file that grows after this test.
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > kMaxCommandFileBytes)
        return path + ": is larger than " + std::to_string(kMaxCommandFileBytes >> 20) + " MiB";
    in.open(path, std::ios::binary);
    if (!in) return path + ": cannot be read (" + std::strerror(errno) + ")";
    return {};
}

// One headless game: its runtime, its scene and its exit status. start() must come before
// execute() and engine(), which use runtime_ without a test. The options are copied, but the two
// output streams are references and must outlive the session.
class Session {
  public:
    Session(const HeadlessOptions& o, std::ostream& out, std::ostream& err)
        : options_(o), out_(out), err_(err) {}

    // Returns false when the run must end (quit, or a scene that could not be built).
    bool execute(const std::vector<std::string>& w);
    int status() const { return status_; }
    bool start();
    bool ensureScene();
    platform::Engine& engine() { return runtime_->engine(); }

  private:
    void frames(int n);
    Vec2 toScreen(double x, double y);
    // True once the game has asked to quit or the frame limit is reached; a maxFrames of 0 means
    // no limit. The loops over frames test it before each step, so a long command stops early.
    bool ended() const {
        if (!runtime_) return false;
        platform::Engine& e = runtime_->engine();
        return e.quitRequested() ||
               (options_.maxFrames > 0 && e.time().frameCount() >= options_.maxFrames);
    }
    // Goes to the normal output, among the replies to commands. The session carries on after it,
    // so callers return true.
    void usage(const std::string& what) { out_ << "error: usage: " << what << "\n"; }

    HeadlessOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<platform::HeadlessRuntime> runtime_;
    GameScene scene_;
    bool built_ = false;
    // Stays 0 for a normal end, a quit included; ensureScene sets 2 when the data or the scene has
    // errors.
    int status_ = 0;
    // Set-up before the scene exists.
    bool reachable_ = true;
};

bool Session::start() {
    platform::HeadlessRuntime::Options ro;
    ro.seed = options_.seed;
    ro.settingsFile = options_.settingsFile;
    ro.screen = options_.screen;
    runtime_ = std::make_unique<platform::HeadlessRuntime>(ro);
    reachable_ = !options_.offline;
    runtime_->setReachable(reachable_);
    // Log lines go into the same stream as the replies, so their order shows which command caused
    // them.
    runtime_->onLog([this](platform::LogLevel level, std::string_view text) {
        out_ << platform::Log::levelName(level) << ": " << text << "\n";
    });
    if (options_.trace)
        runtime_->onEvent(
            [this](const platform::TraceEvent& e) { out_ << platform::formatTrace(e) << "\n"; });
    return true;
}

// Builds the scene once and returns true at once on later calls. built_ is set only after the
// issues are found free of errors, so a failed build is not taken for a finished one.
bool Session::ensureScene() {
    if (built_) return true;
    GameDataFiles files = defaultDataFiles();
    files.overrides = options_.dataFile;
    nlohmann::json data, animations;
    platform::DataIssues issues;
    if (!loadGameData(files, data, animations, issues)) {
        printIssues(issues, err_);
        status_ = 2;
        return false;
    }
    SceneContent content;
    content.pixels = options_.pixels;
    content.languages = options_.languages;
    scene_ = buildGameScene(runtime_->engine(), data, animations, issues, content);
    // Set after the scene is built but before any frame has run, so the first frame already sees
    // the chosen dates.
    if (scene_.daily) {
        scene_.daily->fixedDate = options_.daily;
        scene_.daily->fixedToday = options_.today;
    }
    if (!printIssues(issues, err_)) {
        status_ = 2;
        return false;
    }
    built_ = true;
    return true;
}

void Session::frames(int n) {
    for (int i = 0; i < n && !ended(); ++i) {
        runtime_->frame();
        // The count is 1 only after the very first frame, so the start score is applied once,
        // however the frames are divided among commands.
        if (runtime_->engine().time().frameCount() == 1) startAtScore(scene_, options_.startScore);
    }
    // A program that reads the output through a pipe gets it now and not when the buffer fills.
    out_.flush();
}

// Takes the point on the plane z = 0 through the main camera as it stands at the call. Without a
// camera it gives a default point.
Vec2 Session::toScreen(double x, double y) {
    platform::Camera* cam = runtime_->engine().mainCamera();
    if (!cam) return {};
    return cam->worldToScreenPoint(Vec3{static_cast<float>(x), static_cast<float>(y), 0});
}

// Runs one command, given as at least one word. A mistake in a command is reported and still
// returns true, so one bad line does not end the session; false comes from quit, a failed scene or
// the end of the game.
bool Session::execute(const std::vector<std::string>& w) {
    const std::string& c = w[0];
    auto& ads = runtime_->ads();
    bool v = false;
    // 0.25 s is how long a drag takes when its SECONDS is left out; a refused word does not change
    // it.
    double a = 0, b = 0, x2 = 0, y2 = 0, secs = 0.25;
    // Commands that set up the world (before or after the scene exists).
    if (c == "network") {
        // The comma prints the usage and then returns true.
        if (w.size() != 2 || !onOff(w[1], v)) return usage("network on|off"), true;
        runtime_->setReachable(v);
        return true;
    }
    if (c == "ads" && w.size() == 3 && w[1] == "fill" && onOff(w[2], v)) {
        ads.setFill(v);
        return true;
    }
    if (c == "ads" && w.size() == 3 && w[1] == "show-fail" && onOff(w[2], v)) {
        ads.setShowFails(v);
        return true;
    }
    if (c == "ads" && w.size() == 3 && w[1] == "late-reward" && onOff(w[2], v)) {
        ads.setRewardAfterClose(v);
        return true;
    }
    // Any ads command that fitted none of the forms above ends here, so the three tests need no
    // messages of their own.
    if (c == "ads")
        return usage("ads fill on|off | ads show-fail on|off | ads late-reward on|off"), true;
    // Stands before ensureScene, so a session that only quits does not load the data.
    if (c == "quit") return false;

    if (!ensureScene()) return false;
    platform::Engine& engine = runtime_->engine();
    const float dt = runtime_->options().frameTime;

    if (c == "run") {
        if (w.size() != 2 || !seconds(w[1], a))
            return usage("run SECONDS (" + kSecondsRange + ")"), true;
        frames(framesFor(a, dt));
    } else if (c == "frames") {
        auto count = w.size() == 2 ? parseWhole(w[1], 0, kMaxFrames) : std::nullopt;
        if (!count) return usage("frames N (" + wholeRange(0, kMaxFrames) + ")"), true;
        frames(static_cast<int>(*count));
    } else if (c == "press" || c == "move") {
        if (w.size() != 3 || !coordinate(w[1], a) || !coordinate(w[2], b))
            return usage(c + " X Y (each " + kPointRange + ")"), true;
        // press, move and release only set the pointer and run no frame; a frames or run command
        // must follow for the game to act on them.
        if (c == "press")
            runtime_->pointerDown(toScreen(a, b));
        else
            runtime_->pointerMove(toScreen(a, b));
    } else if (c == "release") {
        runtime_->pointerUp();
    } else if (c == "drag") {
        if ((w.size() != 5 && w.size() != 6) || !coordinate(w[1], a) || !coordinate(w[2], b) ||
            !coordinate(w[3], x2) || !coordinate(w[4], y2) ||
            (w.size() == 6 && !seconds(w[5], secs)))
            return usage("drag X1 Y1 X2 Y2 [SECONDS] (points " + kPointRange + ", SECONDS " +
                         kSecondsRange + ")"),
                   true;
        // World points are converted once, at the press: the pull is what the player's
        // finger does on the glass, whatever the camera does meanwhile.
        Vec2 from = toScreen(a, b), to = toScreen(x2, y2);
        runtime_->pointerDown(from);
        frames(1);
        // At least one step, so a drag of 0 seconds still reaches its end point. With frames of
        // 1/60 s the default 0.25 s gives 15 steps, and 17 frames with the press and the release.
        int steps =
            std::max(1, static_cast<int>(std::min<double>(std::lround(secs / dt), kMaxFrames)));
        for (int i = 1; i <= steps && !ended(); ++i) {
            // Runs from 1/steps to exactly 1, so the last move lands on the end point.
            float t = static_cast<float>(i) / steps;
            runtime_->pointerMove(from + (to - from) * t);
            frames(1);
        }
        // Also done when the game ended during the move; the frame after it then does not run.
        runtime_->pointerUp();
        frames(1);
    } else if (c == "key") {
        if (w.size() != 2 || w[1] != "back") return usage("key back"), true;
        runtime_->backKey();
        frames(1);
    } else if (c == "click") {
        if (w.size() != 2) return usage("click HANDLER"), true;
        platform::Button* button = engine.ui().findReachableButton(w[1]);
        if (!button) {
            // The word comes from the input, so it passes through shown() before it is printed. No
            // frame runs, so a failed click does not move the game on.
            out_ << "error: no reachable button " << shown(w[1]) << "\n";
        } else {
            engine.ui().tapButton(*button);
            frames(1);
        }
    } else if (c == "ad") {
        if (w.size() == 2 && w[1] == "reward")
            ads.earnReward();
        else if (w.size() == 2 && w[1] == "close")
            ads.closeShown();
        else
            return usage("ad reward|close"), true;
        frames(1);
    } else if (c == "state") {
        // dump() without an indent keeps the JSON on one line, which a reader can take as one
        // reply.
        out_ << "state: " << gameState(scene_, engine, &ads, true).dump() << "\n";
    } else {
        out_ << "error: unknown command " << shown(c) << "\n";
    }
    out_.flush();
    return !ended();
}

}  // namespace

// Plays the replay file first, if one is given, and then goes on with standard input in the same
// session, so the commands typed there act on the game the file has led to.
int runHeadless(const HeadlessOptions& options, std::istream& in, std::ostream& out,
                std::ostream& err) {
    Session s(options, out, err);
    s.start();
    // Returns false when the run ends here; `status` then holds its exit status.
    auto play = [&](CommandReader& reader, int& status) {
        std::string line;
        for (CommandReader::Read r; (r = reader.next(line)) != CommandReader::Read::End;) {
            // A stream refused midway ends the run with 2, but the commands before that point have
            // already been carried out.
            if (r != CommandReader::Read::Line) {
                err << "ringshot: " << reader.problem() << "\n";
                status = 2;
                return false;
            }
            auto w = words(line);
            if (!w.empty() && !s.execute(w)) {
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
        // When the file ends the run, by a quit or a failure, standard input is not read at all.
        if (!play(reader, status)) return out.flush(), status;
    }
    // No cap on the whole, since an interactive session may go on for any length; the limit on a
    // single line still holds.
    CommandReader reader(in, "standard input", 0);
    // play fills status itself when it returns false, so the session's own status is taken only
    // when the input simply ran out.
    if (play(reader, status)) status = s.status();
    out.flush();
    return status;
}

int runScript(const HeadlessOptions& options, const std::string& scriptFile, double afterSeconds,
              std::ostream& out, std::ostream& err,
              const std::function<int(platform::Engine&)>& then) {
    Session s(options, out, err);
    s.start();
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
            // Ends the reading of the script, not the function: the extra time and the callback
            // below still follow a quit.
            if (!w.empty() && !s.execute(w)) break;
        }
    }
    if (afterSeconds > 0) {
        char secs[64];
        // The time goes through the text form of the run command, so it gets the same range check
        // and rounding as a typed one. 1.5 becomes "1.500000".
        std::snprintf(secs, sizeof secs, "%.6f", afterSeconds);
        s.execute({"run", secs});
    }
    // A script may be empty or hold only set-up commands, so the scene is made sure of before the
    // caller gets the engine.
    if (!s.ensureScene()) return s.status();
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

// Returns 2 when the data or the scene has errors, 1 when a check makes the engine ask to quit,
// and 0 otherwise. issues comes in with what loading found, so those warnings are printed here
// together with the scene's.
int validateGameData(const nlohmann::json& data, const nlohmann::json& animations,
                     platform::DataIssues& issues, std::ostream& out, std::ostream& err,
                     bool recipes, bool sayOk) {
    // The whole scene as the game builds it at start-up, with the sprite and clip recipes a
    // screen needs (made, or only checked). Its one log line, the palette check, comes again
    // below in its place.
    platform::Engine engine;
    // Silenced while the scene is built; the sink set further down lets the checks speak again.
    engine.log().setSink([](platform::LogLevel, std::string_view) {});
    SceneContent content;
    content.pixels = recipes;
    content.font = false;
    GameScene scene = buildGameScene(engine, data, animations, issues, content);
    if (!printIssues(issues, err)) return 2;
    LevelDesigner& designer = *scene.levelDesigner;
    // Information lines are dropped, so the output holds only warnings and worse from the checks,
    // besides the closing ok line.
    engine.log().setSink([&out](platform::LogLevel level, std::string_view text) {
        if (level == platform::LogLevel::Info) return;
        out << platform::Log::levelName(level) << ": " << text << "\n";
    });
    // As the level designer's creation runs them.
    designer.checkDataOfSteps();
    designer.checkPalette();
    // The checks return nothing here; a request to quit is how their failure is noticed.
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
