/*
 * Plays the game without a screen for a caller in code, and writes down what it did as a script
 * for the headless command line. The constructor loads or copies the data and builds the scene;
 * after that, acts such as drag and click add their line to the script and then drive the runtime
 * frame by frame. Plain frames are only counted, and become one line when the next act or mark()
 * comes. Log lines and trace events gather in between, and state() hands them to the player checks
 * together with the game's state and then clears them.
 */
#include "app/bot/Seat.h"

#include <cmath>
#include <cstdio>

#include "app/headless/GameState.h"
#include "app/scene/StartScore.h"
#include "game/targets/Obstacle.h"
#include "platform/camera.h"
#include "platform/headless.h"
#include "platform/ui.h"

namespace ringshot::bot {

namespace {

// Shortest text that reads back as the same float.
std::string num(float v) {
    // Nine significant digits are enough to tell any two floats apart: 0.1f is written as
    // 0.100000001.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

}  // namespace

// Quotes a word for a shell in one of three ways. Plain words stay bare, others go in single
// quotes (it's becomes 'it'\''s'), and words with control bytes use the $'...' form. The last
// keeps a newline in a file name from breaking the one-line script header. An empty word is not
// plain, so it becomes a pair of quotes and is not lost.
std::string shellWord(const std::string& w) {
    const bool plain = !w.empty() && w.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP"
                                         "QRSTUVWXYZ0123456789_-./:=+,@%") == std::string::npos;
    if (plain) return w;
    bool control = false;
    // The bytes are read as unsigned, or those from 0x80 up could be negative and count as control
    // bytes.
    for (unsigned char c : w) control |= c < 0x20 || c == 0x7f;
    std::string o;
    if (!control) {
        o = "'";
        for (char c : w) o += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return o + "'";
    }
    o = "$'";
    for (unsigned char c : w) {
        if (c == '\\' || c == '\'') {
            o += '\\';
            o += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            // Three octal digits each time, so a digit that follows is not taken into the escape:
            // a newline before a 7 gives \0127.
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            o += buf;
        } else {
            o += static_cast<char>(c);
        }
    }
    return o + "'";
}

// The options that make a headless run begin as this seat did. The seed is always written, the
// others only when they were set.
std::string replayOptions(const SeatOptions& o) {
    std::string s = "--seed " + std::to_string(o.seed);
    if (!o.dataFile.empty()) s += " --data " + shellWord(o.dataFile);
    if (o.startScore > 0) s += " --start-score " + std::to_string(o.startScore);
    return s;
}

static soak::PlayerChecks::Options checkOptions(const SeatOptions& o) {
    soak::PlayerChecks::Options c;
    c.startScore = o.startScore;
    c.buttons = false;
    return c;
}

// On failure the constructor returns early with error_ filled, and ok_ is set only at the end,
// once the scene stands.
Seat::Seat(const SeatOptions& options) : options_(options), checks_(checkOptions(options)) {
    platform::HeadlessRuntime::Options ro;
    ro.seed = options.seed;
    runtime_ = std::make_unique<platform::HeadlessRuntime>(ro);
    runtime_->setReachable(true);
    // Log lines and trace events share one list, so state() sees them in the order they happened.
    runtime_->onLog([this](platform::LogLevel level, std::string_view text) {
        printed_.push_back(std::string(platform::Log::levelName(level)) + ": " + std::string(text));
    });
    runtime_->onEvent([this](const platform::TraceEvent& e) {
        printed_.push_back(platform::formatTrace(e));
        if (e.kind != platform::TraceEvent::Kind::AudioStart) return;
        // The names are compared letter by letter, so the spelling has to stay as the sounds have
        // it.
        if (e.name == "Collosion with wall")
            ++heard_.wall;
        else if (e.name == "Collosion with fail guard")
            ++heard_.guard;
        else
            for (const ObstacleKind* kind : obstacleKinds())
                if (e.name == kind->bounceSound) ++heard_.barrier;
    });
    nlohmann::json animations;
    platform::DataIssues issues;
    // Both parts must be given to skip the files; with one missing, the data is loaded from disk.
    if (options.data && options.animations) {
        data_ = *options.data;
    } else {
        GameDataFiles files = defaultDataFiles();
        files.overrides = options.dataFile;
        if (!loadGameData(files, data_, animations, issues)) {
            error_ = issues.errors.empty() ? "cannot load the data" : issues.errors.front();
            return;
        }
    }
    scene_ = buildGameScene(runtime_->engine(), data_,
                            options.animations ? *options.animations : animations, issues);
    // Loading can succeed and building the scene still add errors, so the issues are tested again.
    if (!issues.ok()) {
        error_ = issues.errors.front();
        return;
    }
    ok_ = true;
    // Starts with "#", which the script reader drops as a comment, yet it counts as a line in
    // lines_.
    script_ << "# ringshot --headless " << replayOptions(options) << " --replay FILE\n";
    lines_ = 1;
}

Seat::~Seat() = default;

bool Seat::ended() const { return runtime_->engine().quitRequested(); }

long Seat::frameCount() const { return static_cast<long>(runtime_->engine().time().frameCount()); }

// The waiting frames are written before the new line, so the script keeps the order in which
// things happened. A drag stays in command_ until state() resets it, even if a click follows.
void Seat::note(const std::string& line) {
    // A release outweighs a tap for the checks, and a tap the frames.
    if (command_.rfind("drag", 0) != 0) command_ = line;
    mark();
    script_ << line << "\n";
    ++lines_;
}

// Writes the waiting frames as one line and returns the number of script lines so far. Three calls
// of frames(10) in a row thus become "frames 30".
int Seat::mark() {
    if (pendingFrames_ > 0) {
        script_ << "frames " << pendingFrames_ << "\n";
        pendingFrames_ = 0;
        ++lines_;
    }
    return lines_;
}

void Seat::frame() {
    if (ended()) return;
    runtime_->frame();
    // The start score is applied after the first frame, as the headless session does it, so the
    // script replays to the same run.
    if (!started_) {
        started_ = true;
        startAtScore(scene_, options_.startScore);
    }
}

nlohmann::json Seat::state() {
    nlohmann::json s = gameState(scene_, runtime_->engine());
    // Once a fault is found the checks stop, so the first one is kept.
    if (!fault_) {
        platform::SettingsStore& store = runtime_->settings();
        nlohmann::json stored = nlohmann::json::object();
        for (const char* key : {"Best score", "Daily day", "Daily best", "Daily streak"})
            if (store.hasKey(key)) stored[key] = store.getInt(key);
        fault_ = checks_.step(command_, printed_, s, stored);
    }
    printed_.clear();
    command_ = "frames";
    return s;
}

// The full n goes into the script even if the game quits on the way; the headless session stops
// its frames at a quit too.
void Seat::frames(int n) {
    if (n <= 0) return;
    pendingFrames_ += n;
    for (int i = 0; i < n && !ended(); ++i) frame();
}

// As the command line's `drag`: both points are turned into screen pixels at the press, so
// the pull is what the finger does on the glass whatever the camera does meanwhile.
void Seat::drag(P2 fromWorld, P2 toWorld, int moveFrames) {
    // The points are narrowed to float before use, so the numbers played are the same ones the
    // script holds.
    const float fx = static_cast<float>(fromWorld.x), fy = static_cast<float>(fromWorld.y);
    const float tx = static_cast<float>(toWorld.x), ty = static_cast<float>(toWorld.y);
    const float dt = runtime_->options().frameTime;
    const double secs = moveFrames / 60.0;
    note("drag " + num(fx) + " " + num(fy) + " " + num(tx) + " " + num(ty) + " " +
         num(static_cast<float>(secs)));
    platform::Camera* cam = runtime_->engine().mainCamera();
    if (!cam) return;
    platform::Vec2 from = cam->worldToScreenPoint({fx, fy, 0});
    platform::Vec2 to = cam->worldToScreenPoint({tx, ty, 0});
    runtime_->pointerDown(from);
    frame();
    // Counted from the seconds as written, not from moveFrames, to match what a replay computes.
    // With frames of 1/60 s, 12 frames are written as 0.2 s and give 12 steps, plus one frame for
    // the press and one for the release.
    int steps = std::max(1, static_cast<int>(std::lround(static_cast<float>(secs) / dt)));
    for (int i = 1; i <= steps && !ended(); ++i) {
        float t = static_cast<float>(i) / steps;
        runtime_->pointerMove(from + (to - from) * t);
        frame();
    }
    runtime_->pointerUp();
    frame();
}

bool Seat::click(const std::string& handler) {
    platform::UISystem& ui = runtime_->engine().ui();
    // Looked up before anything is noted, so a click that finds no button leaves no line in the
    // script.
    platform::Button* button = ui.findReachableButton(handler);
    if (!button) return false;
    note("click " + handler);
    ui.tapButton(*button);
    frame();
    return true;
}

void Seat::adReward() {
    note("ad reward");
    runtime_->ads().earnReward();
    frame();
}

void Seat::adClose() {
    note("ad close");
    runtime_->ads().closeShown();
    frame();
}

bool Seat::adOnScreen() const { return runtime_->ads().shownFormat().has_value(); }

bool Seat::rewardedOnScreen() const {
    auto f = runtime_->ads().shownFormat();
    return f && *f == platform::AdFormat::Rewarded;
}

Seat::Heard Seat::takeHeard() {
    Heard h = heard_;
    heard_ = {};
    return h;
}

// Adds the waiting frames to a copy, so asking for the script midway does not split the count.
std::string Seat::script() const {
    std::string s = script_.str();
    if (pendingFrames_ > 0) s += "frames " + std::to_string(pendingFrames_) + "\n";
    return s;
}

}  // namespace ringshot::bot
