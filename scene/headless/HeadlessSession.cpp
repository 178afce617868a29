/*
 * Drives the game without a screen: commands become pointer, key, network and advertisement input,
 * and the game advances frame by frame. A command's words enter at `execute`, which checks them
 * and calls the matching method. While recording, that method adds its line to a script, with
 * plain frames gathered into one `frames N` line, so the script replays in the same order. Frames
 * pass through `step`, except for `frameTicks`, which drives the engine directly. The session
 * either owns its runtime and builds the scene when a command first needs it, or borrows both
 * ready-made.
 */
#include "scene/headless/HeadlessSession.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>

#include "game/board/DailyBoard.h"
#include "game/daily/DailyRun.h"
#include "platform/ads.h"
#include "platform/camera.h"
#include "platform/headless.h"
#include "platform/http.h"
#include "platform/ui.h"
#include "scene/StartScore.h"
#include "scene/headless/CliNumbers.h"
#include "scene/headless/GameState.h"

namespace ringshot {

using platform::Vec2;
using platform::Vec3;

namespace {

// Points are turned into 32-bit float pixels; far beyond any screen they stop being points.
constexpr double kMaxCoordinate = 1e6;
// No command runs more frames than the frame counter holds.
constexpr int kMaxFrames = std::numeric_limits<int>::max();
constexpr double kMaxSeconds = 35791394;  // kMaxFrames frames of 1/60 s, whole seconds

// On a bad or out-of-range word `v` keeps its old value; the result alone tells whether it was
// set.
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
    // Rounds up, so any part of a frame counts as one: at 1/60 s, 0.051 s is 3.06 frames and gives
    // 4. The slack keeps 0.05 s at 3 if the division lands just above it. The cap is applied while
    // the value is still a double, because converting one too large for int is undefined.
    return static_cast<int>(std::min<double>(std::ceil(secs / dt - 1e-6), kMaxFrames));
}

// Made from the same limits the parsers use, so the usage text follows when a limit changes.
const std::string kSecondsRange = decimalRange(0, kMaxSeconds);
const std::string kPointRange = decimalRange(-kMaxCoordinate, kMaxCoordinate);

// A word of the input as it may be shown: control bytes, and anything beyond ASCII that a
// terminal could take for one, are written \xNN; a long word is cut.
std::string shown(const std::string& word) {
    // Counts bytes of the input, not of the output. A word of 64 bytes is shown whole; one of 70
    // shows its first 64 and then "... (70 bytes)".
    constexpr size_t kMaxShown = 64;
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (i == kMaxShown) return out + "... (" + std::to_string(word.size()) + " bytes)";
        // Where plain char is signed, a byte such as 0xff would turn negative and print as
        // ffffffff instead of ff.
        const unsigned char c = static_cast<unsigned char>(word[i]);
        // Doubled so that a typed backslash followed by x1b cannot be mistaken for an escaped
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

const char* onOffWord(bool v) { return v ? "on" : "off"; }

// The fewest digits that read back as the same value. (Emscripten's C++ library has no
// std::to_chars for floating point.)
template <typename T>
std::string shortest(T v) {
    // Infinity and NaN become 0, so a recorded line holds digits in every case.
    if (!std::isfinite(v)) return "0";
    char buf[64];
    // Tries one digit more each time until the text reads back equal: 0.1f stops at "0.1". At
    // max_digits10 (9 for float, 17 for double) any finite value survives the round trip, so the
    // last try is good even without the break.
    for (int digits = 1; digits <= std::numeric_limits<T>::max_digits10; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        // A float is read back with strtof, since going through a double first could round twice
        // and miss the value.
        const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr))
                                                  : static_cast<T>(std::strtod(buf, nullptr));
        if (back == v) break;
    }
    return buf;
}

}  // namespace

// The overload matters: 0.1f gives "0.1" here, but widened to double first it would give
// "0.10000000149011612".
std::string commandNumber(float v) { return shortest(v); }
std::string commandNumber(double v) { return shortest(v); }

// The owning form. Only the runtime is made here; the scene waits for `buildScene`, so network and
// advertisement commands can take effect before the game starts.
HeadlessSession::HeadlessSession(const HeadlessOptions& options) : options_(options) {
    // A seed from entropy is still a seed the run's replay must name.
    if (!options_.seed)
        options_.seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
    platform::HeadlessRuntime::Options ro;
    ro.seed = options_.seed;
    ro.settingsFile = options_.settingsFile;
    ro.screen = options_.screen;
    ro.settings = options_.settings;
    own_ = std::make_unique<platform::HeadlessRuntime>(ro);
    runtime_ = own_.get();
    runtime_->setReachable(!options_.offline);
    // What a replay needs to begin the same run. The data's hash is not known yet; `buildScene`
    // fills it in and hands `start_` over again.
    start_.seed = *options_.seed;
    start_.daily = options_.daily;
    start_.today = options_.today ? *options_.today : daily::todayUtc();
    start_.startScore = options_.startScore;
    run_.attach(runtime_->engine(), &runtime_->ads(), &runtime_->settingsRead());
    run_.setStart(start_);
}

// The borrowing form: `own_` stays empty, and `built_` is set so that no data is loaded over the
// caller's scene. The run recorder is neither attached nor given a start here.
HeadlessSession::HeadlessSession(platform::HeadlessRuntime& runtime, GameScene& scene)
    : runtime_(&runtime), scene_(&scene), built_(true) {}

HeadlessSession::~HeadlessSession() = default;

bool HeadlessSession::buildScene(platform::DataIssues& issues, const nlohmann::json* data,
                                 const nlohmann::json* animations) {
    if (built_) return true;
    nlohmann::json loaded, loadedAnimations;
    // The caller's data counts only when both parts are given; with one missing, both are loaded
    // from the files.
    if (!data || !animations) {
        GameDataFiles files = defaultDataFiles();
        files.overrides = options_.dataFile;
        if (!loadGameData(files, loaded, loadedAnimations, issues)) return false;
        data = &loaded;
        animations = &loadedAnimations;
    }
    start_.dataHash = gameDataHash(*data, *animations);
    run_.setStart(start_);
    content_.pixels = options_.pixels;
    content_.languages = options_.languages;
    *scene_ = buildGameScene(runtime_->engine(), *data, *animations, issues, content_);
    // Copies, because the loaded documents are locals that end with this call, while
    // `watchSources` hands out pointers to these.
    data_ = *data;
    animations_ = *animations;
    // The request is only stored, for the owner to collect with `takeWatchAsk`. The handler holds
    // `this`, so the session must stay in place as long as the interface can call it.
    if (scene_->ui) scene_->ui->_watchRequest = [this](UIManeger::WatchAsk a) { watchAsk_ = a; };
    if (scene_->board) scene_->board->http = http_;
    if (scene_->daily) {
        scene_->daily->fixedDate = options_.daily;
        scene_->daily->fixedToday = options_.today;
    }
    // Building the scene can add errors of its own. `built_` then stays false, and a later call
    // builds again.
    if (!issues.ok()) return false;
    requestStartScore(runtime_->engine(), *scene_, options_.startScore);
    built_ = true;
    return true;
}

// Warnings are printed even when the build succeeds. On failure the status becomes 2, which the
// command loop returns once `execute` gives false.
bool HeadlessSession::ensureScene(std::ostream& err) {
    if (built_) return true;
    platform::DataIssues issues;
    const bool ok = buildScene(issues);
    for (const auto& w : issues.warnings) err << "warning: " << w << "\n";
    for (const auto& e : issues.errors) err << "error: " << e << "\n";
    err.flush();
    if (!ok) status_ = 2;
    return ok;
}

platform::Engine& HeadlessSession::engine() const { return runtime_->engine(); }

bool HeadlessSession::ended() const {
    platform::Engine& e = runtime_->engine();
    return e.quitRequested() ||
           (options_.maxFrames > 0 && e.time().frameCount() >= options_.maxFrames);
}

// `last_` is kept even when nothing is recorded. Frames still pending are written first, so the
// line lands after the frames that came before it.
void HeadlessSession::note(const std::string& line) {
    last_ = line;
    if (!recording_) return;
    mark();
    script_ << line << "\n";
    ++lines_;
}

// Writes out the gathered frames and returns the number of lines so far. Two runs of 10 and 20
// frames followed by a release become "frames 30" and "release", so 2 lines.
int HeadlessSession::mark() {
    if (pendingFrames_ > 0) {
        script_ << "frames " << pendingFrames_ << "\n";
        pendingFrames_ = 0;
        ++lines_;
    }
    return lines_;
}

void HeadlessSession::comment(const std::string& text) {
    if (!recording_) return;
    mark();
    script_ << "# " << text << "\n";
    ++lines_;
}

// Adds the pending frames to a copy only, so asking for the script midway does not split a later
// `frames` line.
std::string HeadlessSession::script() const {
    std::string s = script_.str();
    if (pendingFrames_ > 0) s += "frames " + std::to_string(pendingFrames_) + "\n";
    return s;
}

bool HeadlessSession::boardModal() const { return scene_->board && scene_->board->modal(); }

// While the board is modal the game stands still and no frame reaches the run's recording, but
// HTTP is still pumped so that answers can arrive. `keeper_` comes after `run_` because it is
// given the run as just updated.
void HeadlessSession::step() {
    if (!boardModal()) {
        runtime_->frame();
        run_.afterFrame(*scene_, runtime_->engine());
        if (keep_) keeper_.afterFrame(*scene_, runtime_->engine(), run_);
    }
    if (http_) http_->pump();
}

std::optional<std::string> HeadlessSession::takeBoardRun() {
    return scene_->board ? scene_->board->takeWatchRun() : std::nullopt;
}

void HeadlessSession::frame() {
    if (!ended()) step();
}

// One frame of a given length. Unlike `frame`, it does not look at `ended` or the modal board, and
// does not pump HTTP.
void HeadlessSession::frameTicks(uint32_t ticks) {
    runtime_->engine().frameTicks(ticks);
    run_.afterFrame(*scene_, runtime_->engine());
    if (keep_) keeper_.afterFrame(*scene_, runtime_->engine(), run_);
}

platform::Replay HeadlessSession::replay() { return run_.finish(*scene_, engine()); }

// The pointers lead into this session, so the result must not outlive it.
WatchSources HeadlessSession::watchSources() const {
    WatchSources w;
    w.data = &data_;
    w.animations = &animations_;
    w.content = content_;
    w.dataHash = start_.dataHash;
    return w;
}

// Hands a request out once; the next call is empty until the player asks again.
std::optional<UIManeger::WatchAsk> HeadlessSession::takeWatchAsk() {
    std::optional<UIManeger::WatchAsk> a = watchAsk_;
    watchAsk_.reset();
    return a;
}

void HeadlessSession::frames(int n) {
    if (n <= 0) return;
    if (recording_) {
        // One line holds at most what `frames` takes.
        if (pendingFrames_ + n > kMaxFrames) mark();
        // Counts the frames asked for, even if the game ends before all of them have run.
        pendingFrames_ += n;
    }
    for (int i = 0; i < n && !ended(); ++i) step();
}

// Recorded as frames, not seconds: at 1/60 s a frame, "run 0.5" becomes "frames 30".
void HeadlessSession::run(double secs) { frames(framesFor(secs, runtime_->options().frameTime)); }

Vec2 HeadlessSession::toScreen(double x, double y) {
    platform::Camera* cam = runtime_->engine().mainCamera();
    if (!cam) return {};
    return cam->worldToScreenPoint(Vec3{static_cast<float>(x), static_cast<float>(y), 0});
}

// The pixels come from 32-bit world points, so those are what is written.
void HeadlessSession::press(double x, double y) {
    note("press " + commandNumber(static_cast<float>(x)) + " " +
         commandNumber(static_cast<float>(y)));
    // A modal board takes the press in place of the game, but in the same screen pixels.
    if (boardModal()) return scene_->board->press(toScreen(x, y));
    runtime_->pointerDown(toScreen(x, y));
}

void HeadlessSession::move(double x, double y) {
    note("move " + commandNumber(static_cast<float>(x)) + " " +
         commandNumber(static_cast<float>(y)));
    runtime_->pointerMove(toScreen(x, y));
}

void HeadlessSession::release() {
    note("release");
    // The command carries no point, so the board gets the pointer's position from the engine's
    // input.
    if (boardModal()) return scene_->board->release(runtime_->engine().input().pointerPosition());
    runtime_->pointerUp();
}

int HeadlessSession::dragSteps(double secs) const {
    const double dt = runtime_->options().frameTime;
    // Rounds to the nearest frame, unlike `framesFor`: 0.25 s at 1/60 s gives 15 steps. Zero
    // seconds still gives one, so the pointer reaches the end point.
    return std::max(1, static_cast<int>(std::min<double>(std::lround(secs / dt), kMaxFrames)));
}

// Takes the steps plus one frame for the press and one for the release, 17 for a drag of 15 steps.
// They belong to the recorded `drag` line and are not counted as pending, or a playback would run
// them twice.
void HeadlessSession::drag(double x1, double y1, double x2, double y2, double secs) {
    note("drag " + commandNumber(static_cast<float>(x1)) + " " +
         commandNumber(static_cast<float>(y1)) + " " + commandNumber(static_cast<float>(x2)) + " " +
         commandNumber(static_cast<float>(y2)) + " " + commandNumber(secs));
    // World points are converted once, at the press: the pull is what the player's finger
    // does on the glass, whatever the camera does meanwhile.
    const Vec2 from = toScreen(x1, y1), to = toScreen(x2, y2);
    runtime_->pointerDown(from);
    frame();
    const int steps = dragSteps(secs);
    for (int i = 1; i <= steps && !ended(); ++i) {
        // Starts at 1 because the press already stands at the first point; the last step gives
        // exactly 1, the whole way.
        const float t = static_cast<float>(i) / steps;
        runtime_->pointerMove(from + (to - from) * t);
        frame();
    }
    // Reached even when the game ends during the drag, so the pointer is not left down.
    runtime_->pointerUp();
    frame();
}

void HeadlessSession::keyBack() {
    note("key back");
    if (boardModal())
        scene_->board->back();
    else
        runtime_->backKey();
    frame();
}

// False means that no reachable button has this handler; nothing is recorded then and no frame
// runs. With a modal board the result is true whatever the tap does.
bool HeadlessSession::click(const std::string& handler) {
    if (boardModal()) {
        note("click " + handler);
        scene_->board->tap(handler);
        frame();
        return true;
    }
    platform::UISystem& ui = runtime_->engine().ui();
    platform::Button* button = ui.findReachableButton(handler);
    if (!button) return false;
    note("click " + handler);
    platform::tapButton(runtime_->engine(), *button, handler);
    frame();
    return true;
}

void HeadlessSession::network(bool reachable) {
    note(std::string("network ") + onOffWord(reachable));
    runtime_->setReachable(reachable);
}

void HeadlessSession::adsFill(bool on) {
    note(std::string("ads fill ") + onOffWord(on));
    runtime_->ads().setFill(on);
}

void HeadlessSession::adsShowFail(bool on) {
    note(std::string("ads show-fail ") + onOffWord(on));
    runtime_->ads().setShowFails(on);
}

void HeadlessSession::adsLateReward(bool on) {
    note(std::string("ads late-reward ") + onOffWord(on));
    runtime_->ads().setRewardAfterClose(on);
}

void HeadlessSession::adReward() {
    note("ad reward");
    runtime_->ads().earnReward();
    // The frame is part of the command, as with `ad close`, `key back` and `click`; a script needs
    // no `frames` line for it.
    frame();
}

void HeadlessSession::adClose() {
    note("ad close");
    runtime_->ads().closeShown();
    frame();
}

nlohmann::json HeadlessSession::state() {
    // Recorded too, so that a playback prints the state at the same moments.
    note("state");
    return gameState(*scene_, runtime_->engine(), &runtime_->ads(), true);
}

// `w` must hold at least one word. False ends the command loop: on `quit`, when the data fails to
// load, or once the game has ended. A malformed or unknown command only prints an error, and the
// loop goes on.
bool HeadlessSession::execute(const std::vector<std::string>& w, std::ostream& out,
                              std::ostream& err) {
    const std::string& c = w[0];
    auto usage = [&](const std::string& what) {
        out << "error: usage: " << what << "\n";
        out.flush();
        return true;
    };
    bool v = false;
    double a = 0, b = 0, x2 = 0, y2 = 0, secs = 0.25;
    // Commands that set up the world (before or after the scene exists).
    if (c == "network") {
        if (w.size() != 2 || !onOff(w[1], v)) return usage("network on|off");
        network(v);
        return true;
    }
    // A line with an unknown middle word matches none of the three and falls through to the usage
    // text below.
    if (c == "ads" && w.size() == 3 && onOff(w[2], v)) {
        if (w[1] == "fill") return adsFill(v), true;
        if (w[1] == "show-fail") return adsShowFail(v), true;
        if (w[1] == "late-reward") return adsLateReward(v), true;
    }
    if (c == "ads") return usage("ads fill on|off | ads show-fail on|off | ads late-reward on|off");
    // Comes before the scene is needed, so a script that quits at once loads no data.
    if (c == "quit") return false;

    // Every command below works on the scene; the first one to get here loads the data and builds
    // it.
    if (!ensureScene(err)) return false;

    if (c == "run") {
        if (w.size() != 2 || !seconds(w[1], a)) return usage("run SECONDS (" + kSecondsRange + ")");
        run(a);
    } else if (c == "frames") {
        auto count = w.size() == 2 ? parseWhole(w[1], 0, kMaxFrames) : std::nullopt;
        if (!count) return usage("frames N (" + wholeRange(0, kMaxFrames) + ")");
        frames(static_cast<int>(*count));
    } else if (c == "press" || c == "move") {
        if (w.size() != 3 || !coordinate(w[1], a) || !coordinate(w[2], b))
            return usage(c + " X Y (each " + kPointRange + ")");
        if (c == "press")
            press(a, b);
        else
            move(a, b);
    } else if (c == "release") {
        release();
    } else if (c == "drag") {
        // The word count is tested first, since the later tests read words that a shorter line
        // lacks. Without a sixth word `secs` keeps its default of 0.25.
        if ((w.size() != 5 && w.size() != 6) || !coordinate(w[1], a) || !coordinate(w[2], b) ||
            !coordinate(w[3], x2) || !coordinate(w[4], y2) ||
            (w.size() == 6 && !seconds(w[5], secs)))
            return usage("drag X1 Y1 X2 Y2 [SECONDS] (points " + kPointRange + ", SECONDS " +
                         kSecondsRange + ")");
        drag(a, b, x2, y2, secs);
    } else if (c == "key") {
        if (w.size() != 2 || w[1] != "back") return usage("key back");
        keyBack();
    } else if (c == "click") {
        if (w.size() != 2) return usage("click HANDLER");
        if (!click(w[1])) out << "error: no reachable button " << shown(w[1]) << "\n";
    } else if (c == "ad") {
        if (w.size() == 2 && w[1] == "reward")
            adReward();
        else if (w.size() == 2 && w[1] == "close")
            adClose();
        else
            return usage("ad reward|close");
    } else if (c == "state") {
        out << "state: " << state().dump() << "\n";
    } else if (c == "board") {
        // Without a board these commands are still accepted and recorded, but do nothing.
        DailyBoard* board = scene_->board;
        if (w.size() >= 3 && w[1] == "name") {
            // The name was split at its spaces; it is put together again with single ones.
            std::string name = w[2];
            for (size_t i = 3; i < w.size(); ++i) name += " " + w[i];
            if (board) board->giveName(name);
        } else if (w.size() == 3 && w[1] == "watch") {
            // Rows are counted from 1 in the command and from 0 by the board: "watch 1" asks for
            // row 0.
            if (board) board->watchRow(std::atoi(w[2].c_str()) - 1);
        } else if (w.size() == 2 && w[1] == "online") {
            if (board) board->networkBack();
        } else {
            return usage("board name NAME|watch ROW|online");
        }
        // The board is called directly here, not through a method that notes its own line, so the
        // line is rebuilt from its words and recorded once it has proved well formed.
        std::string line = w[0];
        for (size_t i = 1; i < w.size(); ++i) line += " " + w[i];
        note(line);
    } else {
        out << "error: unknown command " << shown(c) << "\n";
    }
    out.flush();
    return !ended();
}

}  // namespace ringshot
