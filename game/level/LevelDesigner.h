#pragma once
// Turns the designer's step list into a climbing sequence of levels: measures the playfield,
// validates the steps, places walls and the catcher strip, recycles three rings as station,
// target and waiting ring, and configures every new target.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/level/GuardType.h"
#include "game/level/Step.h"
#include "platform/scene.h"

class Ball;
class Target;
class Trajectory;
namespace platform {
class Camera;
class Random;
}  // namespace platform

// The name a step is shown by: its own, or "step i" after its index when that is blank.
std::string stepName(std::string_view name, size_t index);

class LevelDesigner : public platform::Component {
  public:
    static LevelDesigner* Instance;

    static constexpr const char* TARGET_TAG = "Target";
    static constexpr const char* STATION_TAG = "Station";
    static constexpr const char* SHOOTER_TAG = "Shooter";
    static constexpr const char* GUARD_TAG = "Guard";
    static constexpr const char* SELECTED_GUARD_TAG = "Selected Guard";
    static constexpr const char* LOSS_LINE_TAG = "LossLine";
    static constexpr const char* PAUSEDER_BALL_TAG = "Ball Pauseder";
    // The obstacles the ball bounces off.
    static constexpr const char* WALL_L_TAG = "Wall L";
    static constexpr const char* WALL_R_TAG = "Wall R";
    static constexpr const char* BARRIER_TAG = "Barrier";

    // Designer data and scene references.
    std::vector<platform::Color> _gameObjectsColor;
    std::vector<Step> _steps;
    Ball* _ballCs = nullptr;
    platform::GameObject* _environment = nullptr;
    platform::GameObject* _wall_R = nullptr;
    platform::GameObject* _wall_L = nullptr;
    platform::GameObject* _ballPauseder = nullptr;
    platform::Template targetTemplate;
    platform::GameObject* targetParent = nullptr;

    platform::GameObject* station = nullptr;
    platform::GameObject* target = nullptr;
    platform::GameObject* _nextTarget = nullptr;
    platform::GameObject* _container = nullptr;
    platform::Vec2 firstPositionOfStation;
    platform::Vec2 firstPositionOfTarget;
    platform::Vec2 screenToWorldSize;
    Trajectory* _trajectoryCs = nullptr;
    int32_t _numberLevel = 0;
    platform::Camera* _mainCamera = nullptr;
    const Step* _stepOfPattern = nullptr;  // empty until the first GoToNextLevel

    void awake() override;
    void onDestroy() override;

    // Levels drawn from `generator` (a daily run's own, so the particles' draws on the shared
    // one cannot move them); null: the engine's shared generator again.
    void useGenerator(platform::Random* generator);
    // The generator every draw of the level set-up uses, the targets' included.
    platform::Random& levelRandom();
    platform::Random* _generator = nullptr;

    void GoToStartLevel();
    void ResetToStartLevel();
    void GoToNextLevel(int32_t numberLevel);
    void ShowTargetAndStation();
    void HideTargetAndStation();

    // Told, right after each line the step validation logs, where in the designer data that
    // line's fault lies ("LevelDesigner.steps[1].rotateSpeeds[1]"): --validate names it, the
    // game's log keeps its lines as they are.
    std::function<void(const std::string& place)> _faultPlace;

    // Private operations, public for tests.
    void checkDataOfSteps();
    // Every guard of a ring needs its own colour: the palette must hold as many colours as the
    // largest guard count a step allows, and two for the first level. Reported like a fault of
    // the steps (an error, then a quit request), after them.
    void checkPalette();
    void emergencyExit();
    void createTargets();
    void setPatternStep(int32_t numberLvl);
    void preparationEnvironment();
    void setTarget();
    void setGuardsColor(Target& targetCs);
    platform::Color setSelectedGuard(platform::GameObject& activeRotatorTransform);
    void setMoveTarget();
    // The first level, shared by GoToStartLevel and ResetToStartLevel.
    void setUpStartLevel(bool restart);
};
