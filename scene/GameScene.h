#pragma once
// Builds the game's scene from the designer data: every object the game's classes expect,
// with its components, references and designer values, and the object templates.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/engine.h"

class GameManeger;
class Ball;
class CameraManeger;
class LevelDesigner;
class Trajectory;
class CircleDragingEfect;
class DottedLine;
class UIManeger;
class AudioAndVibrationManeger;
class AdsManeger;
class ScoreReceiveVFXManeger;
class VFXManeger;
class DailyRun;
class DailyBoard;
struct Step;

namespace ringshot {

// The shipped designer data, merged with an optional file holding some of its sections:
// each key of a section in `overrides` replaces the shipped key, the others stay.
struct GameDataFiles {
    std::string shipped;     // assets/ringshot.json
    std::string animations;  // assets/animations.json
    std::string overrides;   // --data FILE, may be empty
};

// Where the shipped data lives: $RINGSHOT_ASSETS, else the source tree's assets folder.
std::string assetsDirectory();
GameDataFiles defaultDataFiles();

// Loads and merges the files. Syntax errors and unreadable files are errors.
bool loadGameData(const GameDataFiles& files, nlohmann::json& data, nlohmann::json& animations,
                  platform::DataIssues& issues);
// Merges a document of sections (read from `where`) into loaded data, as loadGameData does.
bool mergeGameData(nlohmann::json&& extra, const std::string& where, nlohmann::json& data,
                   nlohmann::json& animations, platform::DataIssues& issues);

// Reads LevelDesigner.steps; a missing list keeps `steps` as it is.
void readSteps(const platform::DataNode& levelDesigner, std::vector<Step>& steps);

// Pointers to the objects tools and tests look at.
struct GameScene {
    GameManeger* gameManeger = nullptr;
    Ball* ball = nullptr;
    CameraManeger* camera = nullptr;
    LevelDesigner* levelDesigner = nullptr;
    Trajectory* trajectory = nullptr;
    CircleDragingEfect* dragCircle = nullptr;
    DottedLine* dottedLine = nullptr;
    UIManeger* ui = nullptr;
    AudioAndVibrationManeger* audio = nullptr;
    AdsManeger* ads = nullptr;
    ScoreReceiveVFXManeger* popups = nullptr;
    VFXManeger* vfx = nullptr;
    DailyRun* daily = nullptr;
    DailyBoard* board = nullptr;
    platform::GameObject* dragArea = nullptr;
    platform::GameObject* walls[2] = {nullptr, nullptr};  // left, right
    platform::GameObject* catcher = nullptr;
    platform::GameObject* environment = nullptr;
    std::string language;  // whose words the player sees ("en", "tr", ...)
};

// What is made besides the scene. Headless runs need only the sprites' sizes, but check every
// sprite and clip recipe as it would be made, so they refuse what a screen refuses; a screen
// needs the sprites' pixels, the font and the sound clips.
struct SceneContent {
    bool pixels = false;            // rasterise the sprites, load the font, make the clips
    bool font = true;               // with pixels: load the font (not designer data)
    float spriteResolution = 2;     // atlas pixels per recipe pixel (phones are dense)
    std::string fontPng, fontJson;  // the baked font; empty: the build's
    // The player's languages, best first (the device's, or --lang); the first with a table of
    // words is shown, English when none has one.
    std::vector<std::string> languages;
};

// Builds everything into the engine's scene (nothing runs until the first frame). Problems
// are added to `issues`; with errors the scene must not be run.
GameScene buildGameScene(platform::Engine& engine, const nlohmann::json& data,
                         const nlohmann::json& animations, platform::DataIssues& issues,
                         const SceneContent& content = {});

}  // namespace ringshot
