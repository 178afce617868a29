#pragma once
// One game without a screen, played through the headless commands (docs/headless.md). Every
// front end that plays commands (the command line, a screenshot's script, the bot's seat, the
// tests' players) plays them through these calls, and each call can write itself down as the
// command line that does the same, so whatever a tool played replays with `--replay`.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/ui/UIManeger.h"
#include "scene/GameScene.h"
#include "scene/Watch.h"
#include "scene/headless/HeadlessCli.h"
#include "scene/headless/KeptRuns.h"
#include "scene/headless/RunRecording.h"

namespace platform {
class HeadlessRuntime;
class HttpClient;
}  // namespace platform

namespace ringshot {

class HeadlessSession {
  public:
    // A runtime of its own, made from `options`; the scene is built by buildScene().
    explicit HeadlessSession(const HeadlessOptions& options);
    // Plays on a runtime and a scene made elsewhere (neither is owned).
    HeadlessSession(platform::HeadlessRuntime& runtime, GameScene& scene);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Builds the scene once (the options' data, or `data` and `animations` already loaded and
    // merged) and asks it for the options' start score. Problems are added to `issues`;
    // false when it cannot be played.
    bool buildScene(platform::DataIssues& issues, const nlohmann::json* data = nullptr,
                    const nlohmann::json* animations = nullptr);
    bool built() const { return built_; }

    platform::HeadlessRuntime& runtime() const { return *runtime_; }
    platform::Engine& engine() const;
    GameScene& scene() { return *scene_; }
    // The game asked to quit, or the options' frame limit was reached.
    bool ended() const;

    // The commands. Points are world units, turned into pixels with the camera of the moment.
    void frames(int n);              // frames N
    void run(double seconds);        // run SECONDS
    void press(double x, double y);  // press X Y
    void move(double x, double y);   // move X Y
    void release();                  // release
    void drag(double x1, double y1, double x2, double y2, double seconds = 0.25);
    void keyBack();                          // key back
    bool click(const std::string& handler);  // false (and nothing done) when out of reach
    void network(bool reachable);
    void adsFill(bool on);
    void adsShowFail(bool on);
    void adsLateReward(bool on);
    void adReward();         // ad reward
    void adClose();          // ad close
    nlohmann::json state();  // state

    // One command line's words (not empty), parsed into the calls above; what the command
    // prints goes to `out`. The scene is built by the first command that advances time or
    // prints state (its problems go to `err`). Returns false when the run must end: `quit`,
    // the game's own end, or a scene that could not be built (status() is then 2).
    bool execute(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
    // Builds the scene if it is not yet, printing its problems to `err`.
    bool ensureScene(std::ostream& err);
    int status() const { return status_; }

    // One frame of `ticks` (a replay's), as every other frame is run.
    void frameTicks(uint32_t ticks);
    // The run so far as a replay (every session made from options records its run).
    bool recordingRun() const { return run_.attached(); }
    platform::Replay replay();
    uint64_t dataHash() const { return start_.dataHash; }
    // Keeps each run in the settings as it ends, as the window and the page do (off: a tool's
    // runs leave the player's best run alone).
    void keepRuns(bool on) { keep_ = on; }
    const RunKeeper& keeper() const { return keeper_; }
    // What the scene was built from, for a playback beside it.
    WatchSources watchSources() const;
    // The loss menu's Watch or the start screen's Best run was tapped (taken once).
    std::optional<UIManeger::WatchAsk> takeWatchAsk();

    // The board's network (before the scene is built; none: the board never sends). Its
    // answers are handed over after each frame. While a board layer is up the game is not
    // stepped, and clicks, touches and the back key go to the layer, as in the window.
    void setHttp(platform::HttpClient* http) { http_ = http; }
    // A run the board's list asked to watch, its replay text (taken once).
    std::optional<std::string> takeBoardRun();

    // Frames a drag of `seconds` moves the finger over.
    int dragSteps(double seconds) const;

    // Writing down: while on, every call above adds its command line to the script (frames
    // that follow each other in one line).
    void record(bool on) { recording_ = on; }
    void comment(const std::string& text);  // "# text"
    std::string script() const;
    // The last command's line (frames aside), written down or not.
    const std::string& lastCommand() const { return last_; }
    // The lines written so far (the frames waiting to be written are written now).
    int mark();

  private:
    platform::Vec2 toScreen(double x, double y);
    void note(const std::string& line);
    void frame();
    void step();

    HeadlessOptions options_;
    std::unique_ptr<platform::HeadlessRuntime> own_;
    platform::HeadlessRuntime* runtime_ = nullptr;
    GameScene ownScene_;
    GameScene* scene_ = &ownScene_;
    bool built_ = false;
    int status_ = 0;
    bool recording_ = false;
    std::ostringstream script_;
    std::string last_;
    int lines_ = 0;
    long long pendingFrames_ = 0;
    RunStart start_;
    RunRecording run_;
    RunKeeper keeper_;
    bool keep_ = false;
    nlohmann::json data_, animations_;
    SceneContent content_;
    std::optional<UIManeger::WatchAsk> watchAsk_;
    platform::HttpClient* http_ = nullptr;
    bool boardModal() const;
};

// Numbers as the commands write them: the shortest text that reads back as the same value.
std::string commandNumber(float v);
std::string commandNumber(double v);

}  // namespace ringshot
