#include "app/headless/HeadlessCli.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <vector>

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

bool number(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && !s.empty() && std::isfinite(v);
}

// Points are turned into 32-bit float pixels; far beyond any screen they stop being points.
constexpr double kMaxCoordinate = 1e6;

bool coordinate(const std::string& s, double& v) {
    return number(s, v) && std::fabs(v) <= kMaxCoordinate;
}

// A count of frames: a whole number that the frame counter can hold.
bool frameCount(double frames, int& out) {
    if (!(frames >= 0) || frames > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(frames);
    return true;
}

// Frames for SECONDS of game time (a hair of slack against float rounding).
bool framesFor(double seconds, double dt, int& out) {
    return seconds >= 0 && frameCount(std::ceil(seconds / dt - 1e-6), out);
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
    bool ended() const { return runtime_ && runtime_->engine().quitRequested(); }
    void usage(const std::string& what) { out_ << "error: usage: " << what << "\n"; }

    HeadlessOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<platform::HeadlessRuntime> runtime_;
    GameScene scene_;
    bool built_ = false;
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
    runtime_->onLog([this](platform::LogLevel level, std::string_view text) {
        out_ << platform::Log::levelName(level) << ": " << text << "\n";
    });
    if (options_.trace)
        runtime_->onEvent(
            [this](const platform::TraceEvent& e) { out_ << platform::formatTrace(e) << "\n"; });
    return true;
}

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
        if (runtime_->engine().time().frameCount() == 1) startAtScore(scene_, options_.startScore);
    }
    out_.flush();
}

Vec2 Session::toScreen(double x, double y) {
    platform::Camera* cam = runtime_->engine().mainCamera();
    if (!cam) return {};
    return cam->worldToScreenPoint(Vec3{static_cast<float>(x), static_cast<float>(y), 0});
}

bool Session::execute(const std::vector<std::string>& w) {
    const std::string& c = w[0];
    auto& ads = runtime_->ads();
    bool v = false;
    double a = 0, b = 0, x2 = 0, y2 = 0, secs = 0.25;
    // Commands that set up the world (before or after the scene exists).
    if (c == "network") {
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
    if (c == "ads")
        return usage("ads fill on|off | ads show-fail on|off | ads late-reward on|off"), true;
    if (c == "quit") return false;

    if (!ensureScene()) return false;
    platform::Engine& engine = runtime_->engine();
    const float dt = runtime_->options().frameTime;

    int n = 0;
    if (c == "run") {
        if (w.size() != 2 || !number(w[1], a) || !framesFor(a, dt, n))
            return usage("run SECONDS"), true;
        frames(n);
    } else if (c == "frames") {
        if (w.size() != 2 || !number(w[1], a) || a != std::floor(a) || !frameCount(a, n))
            return usage("frames N"), true;
        frames(n);
    } else if (c == "press" || c == "move") {
        if (w.size() != 3 || !coordinate(w[1], a) || !coordinate(w[2], b))
            return usage(c + " X Y"), true;
        if (c == "press")
            runtime_->pointerDown(toScreen(a, b));
        else
            runtime_->pointerMove(toScreen(a, b));
    } else if (c == "release") {
        runtime_->pointerUp();
    } else if (c == "drag") {
        if ((w.size() != 5 && w.size() != 6) || !coordinate(w[1], a) || !coordinate(w[2], b) ||
            !coordinate(w[3], x2) || !coordinate(w[4], y2) ||
            (w.size() == 6 && !number(w[5], secs)) || !framesFor(secs, dt, n))
            return usage("drag X1 Y1 X2 Y2 [SECONDS]"), true;
        // World points are converted once, at the press: the pull is what the player's
        // finger does on the glass, whatever the camera does meanwhile.
        Vec2 from = toScreen(a, b), to = toScreen(x2, y2);
        runtime_->pointerDown(from);
        frames(1);
        int steps = std::max(1, static_cast<int>(std::min<double>(
                                    std::lround(secs / dt), std::numeric_limits<int>::max())));
        for (int i = 1; i <= steps && !ended(); ++i) {
            float t = static_cast<float>(i) / steps;
            runtime_->pointerMove(from + (to - from) * t);
            frames(1);
        }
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
            out_ << "error: no reachable button " << w[1] << "\n";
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
        out_ << "state: " << gameState(scene_, engine, &ads, true).dump() << "\n";
    } else {
        out_ << "error: unknown command " << c << "\n";
    }
    out_.flush();
    return !ended();
}

}  // namespace

int runHeadless(const HeadlessOptions& options, std::istream& in, std::ostream& out,
                std::ostream& err) {
    Session s(options, out, err);
    s.start();
    if (!options.replayFile.empty()) {
        std::ifstream replay(options.replayFile);
        if (!replay) {
            err << "ringshot: cannot read " << options.replayFile << "\n";
            return 2;
        }
        for (std::string line; std::getline(replay, line);) {
            auto w = words(line);
            if (!w.empty() && !s.execute(w)) return s.status();
        }
    }
    for (std::string line; std::getline(in, line);) {
        auto w = words(line);
        if (w.empty()) continue;
        if (!s.execute(w)) break;
    }
    out.flush();
    return s.status();
}

int runScript(const HeadlessOptions& options, const std::string& scriptFile, double afterSeconds,
              std::ostream& out, std::ostream& err,
              const std::function<int(platform::Engine&)>& then) {
    Session s(options, out, err);
    s.start();
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        if (!in) {
            err << "ringshot: cannot read " << scriptFile << "\n";
            return 2;
        }
        for (std::string line; std::getline(in, line);) {
            auto w = words(line);
            if (!w.empty() && !s.execute(w)) break;
        }
    }
    if (afterSeconds > 0) s.execute({"run", std::to_string(afterSeconds)});
    if (!s.ensureScene()) return s.status();
    return then(s.engine());
}

int runValidate(const std::string& file, std::ostream& out, std::ostream& err) {
    GameDataFiles files = defaultDataFiles();
    files.overrides = file;
    nlohmann::json data, animations;
    platform::DataIssues issues;
    if (!loadGameData(files, data, animations, issues)) {
        printIssues(issues, err);
        return 2;
    }
    return validateGameData(data, animations, issues, out, err);
}

int validateGameData(const nlohmann::json& data, const nlohmann::json& animations,
                     platform::DataIssues& issues, std::ostream& out, std::ostream& err,
                     bool recipes) {
    // The whole scene as the game builds it at start-up, with the sprite and clip recipes a
    // screen needs. Its one log line, the palette check, comes again below in its place.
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
    // As the level designer's creation runs them.
    designer.checkDataOfSteps();
    designer.checkPalette();
    out.flush();
    return engine.quitRequested() ? 1 : 0;
}

}  // namespace ringshot
