/*
 * Drives one headless game for a caller: pointer, button and advertisement commands go to the
 * session, and what the game prints or plays comes back through two callbacks set in the
 * constructor. Printed lines pile up until `state()` hands them, with the command that matters
 * most, to the player checks and starts a new batch. Strikes are counted apart from that, until
 * `takeHeard()`. A caller looks at `ok()` first, since a failed load leaves no scene to play. The
 * glass helpers keep a finger's points within reach, and the shell helpers write the options into
 * the script.
 */
#include "workbench/Seat.h"

#include <algorithm>
#include <cstdio>

#include "game/targets/Obstacle.h"
#include "platform/headless.h"
#include "scene/headless/GameState.h"

namespace ringshot::bot {

// An empty word is not plain: it comes out as '' so that the shell still sees an argument.
std::string shellWord(const std::string& w) {
    const bool plain = !w.empty() && w.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP"
                                         "QRSTUVWXYZ0123456789_-./:=+,@%") == std::string::npos;
    if (plain) return w;
    bool control = false;
    // The bytes are read as unsigned: as signed chars, UTF-8 bytes from 0x80 up would be negative
    // and pass for control characters.
    for (unsigned char c : w) control |= c < 0x20 || c == 0x7f;
    std::string o;
    if (!control) {
        o = "'";
        // Single quotes cannot hold a quote, so each one closes the string, adds an escaped quote
        // and opens it again: it's becomes 'it'\''s'.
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
            // Three octal digits, padded, so that a digit after it is not read as part of the
            // escape: a line break before a 7 gives \0127.
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            o += buf;
        } else {
            o += static_cast<char>(c);
        }
    }
    return o + "'";
}

std::string replayOptions(const SeatOptions& o) {
    std::string s = "--seed " + std::to_string(o.seed);
    if (!o.dataFile.empty()) s += " --data " + shellWord(o.dataFile);
    if (o.startScore > 0) s += " --start-score " + std::to_string(o.startScore);
    if (o.daily) s += " --daily " + daily::formatDate(*o.daily);
    return s;
}

static soak::PlayerChecks::Options checkOptions(const SeatOptions& o) {
    soak::PlayerChecks::Options c;
    c.startScore = o.startScore;
    // Without the button list, `checkControls` stops after its back-key test and does not look for
    // screens where no button helps.
    c.buttons = false;
    return c;
}

static HeadlessOptions sessionOptions(const SeatOptions& o) {
    HeadlessOptions h;
    h.dataFile = o.dataFile;
    h.seed = o.seed;
    h.startScore = o.startScore;
    h.daily = o.daily;
    h.today = o.daily;  // the same run whatever day it is played
    return h;
}

Seat::Seat(const SeatOptions& options)
    : options_(options), session_(sessionOptions(options)), checks_(checkOptions(options)) {
    platform::HeadlessRuntime& runtime = session_.runtime();
    // Set before the scene is built, so that lines printed while it is built reach the first check
    // too. Both callbacks hold `this`, so a Seat must stay where it is. The "level: text" form is
    // what the checks compare with, as in "info: restart_BtnClick".
    runtime.onLog([this](platform::LogLevel level, std::string_view text) {
        printed_.push_back(std::string(platform::Log::levelName(level)) + ": " + std::string(text));
    });
    runtime.onEvent([this](const platform::TraceEvent& e) {
        printed_.push_back(platform::formatTrace(e));
        if (e.kind != platform::TraceEvent::Kind::AudioStart) return;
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
    // Both pointers are needed to skip the files; with just one of them, the data is loaded from
    // disk.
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
    if (!session_.buildScene(issues, &data_,
                             options.animations ? options.animations : &animations)) {
        error_ = issues.errors.front();
        return;
    }
    ok_ = true;
    // Recording begins once the scene stands, and the comment with the options goes in ahead of
    // the caller's commands.
    session_.record(true);
    session_.comment("ringshot --headless " + replayOptions(options) + " --replay FILE");
}

Seat::~Seat() = default;

bool Seat::ended() const { return session_.ended(); }

long Seat::frameCount() const {
    return static_cast<long>(session_.runtime().engine().time().frameCount());
}

// The command since the last state the checks are told of: a release outweighs a tap, and a
// tap the frames.
void Seat::noteCommand() {
    // The checks count at most one release a step, so a throw must not be hidden by a later tap:
    // drag, click, `state()` still reports the drag. `frames()` does not come here, so waiting
    // never replaces a tap.
    if (command_.rfind("drag", 0) != 0 && command_ != "release") command_ = session_.lastCommand();
}

nlohmann::json Seat::state() {
    nlohmann::json s = gameState(session_.scene(), session_.engine());
    // After the first fault the checks are not run again, but the lines are still dropped below so
    // they do not pile up.
    if (!fault_) {
        platform::SettingsStore& store = session_.runtime().settings();
        nlohmann::json stored = nlohmann::json::object();
        // A key that was never stored is left out rather than sent as 0, because the checks tell
        // "nothing stored" from a stored zero.
        for (const char* key : {"Best score", "Daily day", "Daily best", "Daily streak"})
            if (store.hasKey(key)) stored[key] = store.getInt(key);
        fault_ = checks_.step(command_, printed_, s, stored);
    }
    printed_.clear();
    command_ = "frames";
    return s;
}

void Seat::frames(int n) { session_.frames(n); }

void Seat::drag(P2 fromWorld, P2 toWorld, int moveFrames) {
    // The session takes seconds, at 60 frames each: 30 frames are 0.5 s.
    session_.drag(fromWorld.x, fromWorld.y, toWorld.x, toWorld.y, moveFrames / 60.0);
    noteCommand();
}

void Seat::press(P2 at) {
    session_.press(at.x, at.y);
    noteCommand();
}

void Seat::move(P2 to) {
    session_.move(to.x, to.y);
    noteCommand();
}

void Seat::release() {
    session_.release();
    noteCommand();
}

namespace {
struct Glass {
    double bottom, top, left, right;
};
// With the camera at y = 0 and a half height of 5, the reach is -4.7 to 3.4, the wider margin
// being at the top. The sides are measured from x = 0, not from the camera. A size missing from
// the state reads as 0 and takes the fallback.
Glass glassOf(const Sight& s) {
    const double half = s.screenToWorld.y > 0 ? s.screenToWorld.y : 5;
    const double halfW = s.screenToWorld.x > 0 ? s.screenToWorld.x : 2.8;
    return {s.camera.y - half + 0.3, s.camera.y + half - 1.6, -halfW + 0.2, halfW - 0.2};
}
}  // namespace

// Moves the press and leaves the pull alone, so the caller must let go at press - pull. With the
// ball at (0, -4), a pull of (0, 2) would end at y = -6; with the bottom at -4.7 the press rises
// by 1.3 to -2.7, and the release lands on -4.7.
P2 pressPoint(const Sight& s, P2 pull) {
    const Glass g = glassOf(s);
    P2 press = s.ball;
    P2 end = press - pull;
    double lowest = std::min(press.y, end.y);
    if (lowest < g.bottom) press.y += g.bottom - lowest;
    double highest = std::max(press.y, end.y);
    if (highest > g.top) press.y -= highest - g.top;
    double left = std::min(press.x, end.x), right = std::max(press.x, end.x);
    if (left < g.left) press.x += g.left - left;
    if (right > g.right) press.x -= right - g.right;
    return press;
}

// Clamps each axis by itself, so an end point moved here changes the pull, which `pressPoint`
// avoids.
P2 onGlass(const Sight& s, P2 p) {
    const Glass g = glassOf(s);
    return {std::clamp(p.x, g.left, g.right), std::clamp(p.y, g.bottom, g.top)};
}

bool Seat::click(const std::string& handler) {
    // A refused click leaves the noted command as it was.
    if (!session_.click(handler)) return false;
    noteCommand();
    return true;
}

void Seat::adReward() {
    session_.adReward();
    noteCommand();
}

void Seat::adClose() {
    session_.adClose();
    noteCommand();
}

bool Seat::adOnScreen() const { return session_.runtime().ads().shownFormat().has_value(); }

bool Seat::rewardedOnScreen() const {
    auto f = session_.runtime().ads().shownFormat();
    return f && *f == platform::AdFormat::Rewarded;
}

// Reading empties the counts, so two callers would take strikes from each other; `state()` does
// not touch them.
Seat::Heard Seat::takeHeard() {
    Heard h = heard_;
    heard_ = {};
    return h;
}

}  // namespace ringshot::bot
