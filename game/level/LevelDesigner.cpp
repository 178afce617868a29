/*
 * Builds the playfield once in awake, then produces level after level by recycling three rings.
 * GoToNextLevel picks the step for the level number, makes the old target the station, and has
 * setTarget configure the waiting ring from that step. Nearly all set-up works on the station and
 * target pointers and on the current step, so these must be updated before it runs. Random choices
 * made here come from levelRandom, which makes the order of draws part of the result. Validation
 * logs faults and requests a quit, but the set-up carries on and must cope with bad data.
 */
#include "game/level/LevelDesigner.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/aim/Trajectory.h"
#include "game/level/RandomUtils.h"
#include "game/play/Ball.h"
#include "game/targets/Obstacle.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

LevelDesigner* LevelDesigner::Instance = nullptr;

using platform::Color;
using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

namespace {

// Length of the white-space code point at the start of s (UTF-8), 0 if none.
size_t leadingSpace(std::string_view s) {
    if (s.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    // U+0085 and U+00A0 take two bytes in UTF-8, both starting with C2.
    if (s.size() >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (s.size() >= 3) {
        unsigned c1 = b(1), c2 = b(2);
        if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
        // The range ends at 8A, so the zero-width space U+200B, whose last byte is 8B, does not
        // count as blank.
        if (c == 0xE2 && c1 == 0x80 &&
            (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))  // U+2000-200A, 2028/9, 202F
            return 3;
        if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
        if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
    }
    return 0;
}

// Same for the code point that ends s.
size_t trailingSpace(std::string_view s) {
    // Demanding that the space fill the whole tail rejects partial matches: for E3 80 80 the tails
    // of one and two bytes give 0, and the tail of three gives 3.
    for (size_t n : {size_t{1}, size_t{2}, size_t{3}})
        if (s.size() >= n && leadingSpace(s.substr(s.size() - n)) == n) return n;
    return 0;
}

bool blank(std::string_view s) {
    while (size_t n = leadingSpace(s)) s.remove_prefix(n);
    while (size_t n = trailingSpace(s)) s.remove_suffix(n);
    return s.empty();
}

// "Is zero" for the glide bounds: below 1e-10 in squared length.
bool isZero(Vec2 v) { return v.x * v.x + v.y * v.y < 1e-10f; }

platform::SpriteRenderer* rendererOf(GameObject* o) {
    return o ? o->getComponent<platform::SpriteRenderer>() : nullptr;
}

}  // namespace

std::string stepName(std::string_view name, size_t index) {
    return blank(name) ? "step " + std::to_string(index) : std::string(name);
}

// ---------------- creation ----------------

void LevelDesigner::awake() {
    if (!Instance) Instance = this;
    _mainCamera = engine().mainCamera();
    // Without a camera nothing can be measured, so no rings are made; the level methods test their
    // ring pointers for this case.
    if (!_mainCamera) {
        engine().log().error("LevelDesigner: the scene has no main camera; levels not set up");
        return;
    }
    Vec2 w;
    // These are half extents, measured from the centre. A size of 5 with an aspect of 0.5 gives
    // (2.5, 5), the station at (-1.25, -0.5) and the target at (1.25, 0.5).
    w.y = _mainCamera->orthographicSize;
    w.x = w.y * _mainCamera->aspect();
    screenToWorldSize = w;
    if (_trajectoryCs) _trajectoryCs->_screenToWorldSizeX = w.x;
    firstPositionOfStation = {-w.x / 2, 2 - w.y / 2};
    firstPositionOfTarget = {w.x / 2, w.y / 2 - 2};
    // The checks need only the designer data. The later calls depend on the order: positions come
    // from the size above, and GoToStartLevel needs the rings that createTargets makes.
    checkDataOfSteps();
    checkPalette();
    // With the first step starting at 1, as validation demands, level 0 matches no step and the
    // pointer stays null.
    setPatternStep(0);
    preparationEnvironment();
    createTargets();
    GoToStartLevel();
}

void LevelDesigner::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void LevelDesigner::useGenerator(platform::Random* generator) { _generator = generator; }

platform::Random& LevelDesigner::levelRandom() {
    // Asked for at each use rather than cached, so a change through useGenerator takes effect with
    // the next draw.
    return _generator ? *_generator : engine().random();
}

void LevelDesigner::preparationEnvironment() {
    const Vec2 w = screenToWorldSize;
    if (_wall_R) _wall_R->setPosition({w.x, firstPositionOfStation.y, 0});
    if (_wall_L) _wall_L->setPosition({-w.x, firstPositionOfStation.y, 0});
    if (_ballPauseder) {
        // The strip lies one half height below the first station and is stretched to the full
        // width, 2 * w.x.
        _ballPauseder->setPosition({0, firstPositionOfStation.y - w.y, 0});
        _ballPauseder->setLocalScale({2 * w.x, 1, 1});
    }
}

void LevelDesigner::createTargets() {
    if (!targetTemplate) {
        engine().log().error("LevelDesigner: targetTemplate is not set; no rings made");
        return;
    }
    // These three objects serve all levels; later code only swaps their roles.
    station = &scene().instantiate(targetTemplate, targetParent);
    target = &scene().instantiate(targetTemplate, targetParent);
    _nextTarget = &scene().instantiate(targetTemplate, targetParent);
}

// ---------------- step validation ----------------

void LevelDesigner::emergencyExit() { engine().quit(); }

void LevelDesigner::checkDataOfSteps() {
    platform::Log& log = engine().log();
    // The lambdas below capture this by reference, so the loop has to update it before any report
    // on a step.
    size_t at = 0;  // the step being checked
    auto place = [&](const std::string& key) {
        if (!_faultPlace) return;
        std::string p = "LevelDesigner.steps";
        if (!_steps.empty()) p += "[" + std::to_string(at) + "]";
        _faultPlace(key.empty() ? p : p + "." + key);
    };
    // The place is told right after the line it belongs to. Quitting is only requested, so the
    // checks go on and one run can report several faults.
    auto error = [&](const std::string& message, const std::string& key) {
        log.error(message);
        place(key);
        engine().quit();
    };
    auto warning = [&](const std::string& message, const std::string& key) {
        log.warning(message);
        place(key);
    };
    // The same two for the obstacles' step fields, which their kinds check.
    using Report = std::function<void(const std::string&, const std::string&)>;
    // Lets the obstacle kinds report through the same two lambdas, so their faults also carry the
    // index of the step being checked.
    struct Faults final : StepFaults {
        Report onError, onWarning;
        Faults(Report e, Report w) : onError(std::move(e)), onWarning(std::move(w)) {}
        void error(const std::string& message, const std::string& key) override {
            onError(message, key);
        }
        void warning(const std::string& message, const std::string& key) override {
            onWarning(message, key);
        }
    } faults(error, warning);

    if (_steps.empty()) {
        error("steps is null! >> Make at least one step: in the inspector window >> Steps array",
              "");
        // The checks below read the first step, so an empty list has to end here.
        return;
    }
    if (_steps[0].startFrom != 1) {
        // Names are filled in only by the loop below, so a blank one is still possible here.
        if (blank(_steps[0].name))
            error(" value of \"start_from\" should not be other than 1 in \"steps[0]\"",
                  "startFrom");
        else
            error(" value of \"start_from\" should not be other than 1 in \"" + _steps[0].name +
                      "\" step!",
                  "startFrom");
    }

    for (size_t i = 0; i < _steps.size(); ++i) {
        at = i;
        Step& s = _steps[i];
        // Stored back into the step, so the messages of this pass, and those of the next one that
        // mention the previous step, have a name to show.
        s.name = stepName(s.name, i);
        const std::string& name = s.name;

        if (!s.has2Guard && !s.has3Guard && !s.has4Guard)
            error("In Step: " + name + ", at least one type of guard must be selected", "");

        // Starts must rise strictly, because setPatternStep takes the last step that fits. With 1,
        // 5, 5 the middle step could never be chosen.
        if (i >= 1 && s.startFrom <= _steps[i - 1].startFrom)
            error(" start_From at " + name + " step <= start_From at " + _steps[i - 1].name +
                      " step!",
                  "startFrom");

        if (s.rotateSpeeds.empty()) {
            error(
                " At least one \" speed \" for rotation must be created in the rotateSpeeds "
                "array! ",
                "rotateSpeeds");
        } else {
            // Each zero gets its own report with its index; negative speeds pass.
            for (size_t j = 0; j < s.rotateSpeeds.size(); ++j)
                if (s.rotateSpeeds[j] == 0)
                    error("rotateSpeeds[" + std::to_string(j) + "] should not be 0",
                          "rotateSpeeds[" + std::to_string(j) + "]");
        }

        for (const ObstacleKind* kind : obstacleKinds()) kind->checkStep(s, name, faults);

        // The glide fields matter only if a target may move, so their errors are limited to steps
        // where the probability is not never.
        if (s.ProbabilityValueOfIsMoveTarget != Probability::never) {
            const Vec2 lo = s.minRangeOfSpaceMove, hi = s.maxRangeOfSpaceMove;
            auto outside = [](float v) { return v < 0 || v > 1; };
            // The three range tests form a chain, so one step reports at most one of them; the
            // smooth times are checked independently.
            if (isZero(hi)) {
                error("maxRangeOfSpaceMove value should not be (0,0) in " + name + " step!",
                      "maxRangeOfSpaceMove");
            } else if (outside(lo.x) || outside(lo.y) || outside(hi.x) || outside(hi.y)) {
                error(
                    " The values \u200B\u200Bof minRangeOfSpaceMove , maxRangeOfSpaceMove must "
                    "be between 0 and 1 in  " +
                        name + " step!",
                    outside(lo.x) || outside(lo.y) ? "minRangeOfSpaceMove" : "maxRangeOfSpaceMove");
            } else if (lo.x > hi.x || lo.y > hi.y) {
                // Compared per axis: a minimum of (0.2, 0.6) with a maximum of (0.5, 0.5) fails on
                // y alone.
                error("minRangeOfSpaceMove should not be bigger than maxRangeOfSpaceMove in " +
                          name + " step!",
                      "minRangeOfSpaceMove");
            }
            if (s.smoothTimesForMove.empty()) {
                error(" Error ::  Length of \"smoothTimesForMove\" array is 0 in : " + name +
                          " step! , at least one element must be seted",
                      "smoothTimesForMove");
            } else {
                for (size_t j = 0; j < s.smoothTimesForMove.size(); ++j)
                    if (s.smoothTimesForMove[j] == 0)
                        error("smoothTimesForMove[" + std::to_string(j) + "] should not be 0",
                              "smoothTimesForMove[" + std::to_string(j) + "]");
            }
        } else if (!isZero(s.maxRangeOfSpaceMove)) {
            // Only a warning, since an unused range does no harm to the level; no quit is
            // requested.
            warning("If you want to move in " + name +
                        " step! , you have to set the \"probability\" status other than "
                        "\"never\".   If you do not want it to exist, you will need to change "
                        "the \"maxRangeOfSpaceMove\" value to zero to clear this Warning.",
                    "maxRangeOfSpaceMove");
        }

        // Equal heights are accepted and leave a single height.
        if (s.maxHeightOfPositionTarget < s.minHeightOfPositionTarget)
            error(
                " \"minHeightOfPositionTarget\" should not be bigger "
                "\"maxHeightOfPositionTarget\" " +
                    name + " step!",
                "minHeightOfPositionTarget");
    }
}

void LevelDesigner::checkPalette() {
    // The first level has two guards whatever the steps say. A step allowing both 2 and 4 guards
    // raises the need to 4, as only its largest count matters.
    size_t needed = 2;
    for (const Step& s : _steps) {
        if (s.has4Guard)
            needed = std::max<size_t>(needed, 4);
        else if (s.has3Guard)
            needed = std::max<size_t>(needed, 3);
    }
    if (_gameObjectsColor.size() >= needed) return;
    engine().log().error("LevelDesigner.gameObjectsColor: the palette has " +
                         std::to_string(_gameObjectsColor.size()) +
                         " colours but a level may have " + std::to_string(needed) +
                         " guards, each needing its own colour; add colours or allow fewer "
                         "guards");
    engine().quit();
}

// ---------------- level sequence ----------------

void LevelDesigner::GoToStartLevel() {
    engine().log().info("GoToStartLevel");
    setUpStartLevel(false);
}

void LevelDesigner::ResetToStartLevel() {
    // Cleared before the set-up, because setSelectedGuard picks a fixed guard at level 0 and a
    // random one later.
    _numberLevel = 0;
    // The first level has no step, as at creation; the next GoToNextLevel picks one again.
    _stepOfPattern = nullptr;
    setUpStartLevel(true);
}

void LevelDesigner::setUpStartLevel(bool restart) {
    if (!station || !target) return;
    station->setPosition({firstPositionOfStation, 0});
    // Scaled to nothing, both rings stay invisible until something shows them, such as
    // ShowTargetAndStation.
    station->setLocalScale({0, 0, 0});
    station->setTag(STATION_TAG);
    target->setPosition({firstPositionOfTarget, 0});
    target->setLocalScale({0, 0, 0});
    target->setTag(TARGET_TAG);
    if (restart) {
        if (Target* t = target->getComponent<Target>()) t->ResetToFirstState();
        // A ring keeps the rotators of every guard count it was given, turning, unseen: all
        // three rings start over as made, or the first level's pair of guards comes back
        // turning at an earlier level's speed.
        for (GameObject* ring : {station, target, _nextTarget})
            if (Target* t = ring ? ring->getComponent<Target>() : nullptr) t->ResetRotators();
    }
    if (Target* t = target->getComponent<Target>()) {
        // The order matters: SetGuards decides the active rotator, setGuardsColor paints its
        // children, and setSelectedGuard then reads the painted colour for the ball.
        t->SetGuards(GuardType::_2Guard);
        setGuardsColor(*t);
        if (t->activeRotator) {
            t->activeRotator->setRotation(30);
            Color c = setSelectedGuard(*t->activeRotator);
            if (_ballCs) _ballCs->SetColor(c);
        }
    }
    if (_ballCs) _ballCs->ResetOptions(firstPositionOfStation);
    if (_nextTarget) _nextTarget->setLocalScale({0, 0, 0});
    // The environment is moved to the station's height here and after each level change, so the
    // two stay level.
    if (_environment) _environment->setPosition({0, station->position().y, 0});
}

void LevelDesigner::setPatternStep(int32_t numberLvl) {
    // Scans from the last step down; the test before the decrement keeps the unsigned index from
    // wrapping. With starts 1, 5 and 10, level 7 gets the second step. If none fits, the earlier
    // choice stays.
    for (size_t i = _steps.size(); i-- > 0;) {
        if (_steps[i].startFrom <= numberLvl) {
            _stepOfPattern = &_steps[i];
            return;
        }
    }
}

void LevelDesigner::GoToNextLevel(int32_t numberLevel) {
    engine().log().info("GoToNextLevel");
    // Set before setTarget runs, which reads both the number and the step.
    _numberLevel = numberLevel;
    setPatternStep(numberLevel);
    if (!station || !target || !_nextTarget) return;
    // The old station is hidden before it changes roles, as it becomes the waiting ring.
    if (Target* s = station->getComponent<Target>()) s->Hide();
    // The roles rotate: with station A, target B and waiting C, the result is station B, target C
    // and waiting A. The container keeps A while its pointer is overwritten.
    _container = station;
    station = target;
    target = _nextTarget;
    _nextTarget = _container;
    station->setTag(STATION_TAG);
    target->setTag(TARGET_TAG);
    setTarget();
    if (_environment) _environment->setPosition({0, station->position().y, 0});
}

void LevelDesigner::ShowTargetAndStation() {
    if (station)
        if (Target* t = station->getComponent<Target>()) t->Show();
    if (target)
        if (Target* t = target->getComponent<Target>()) t->Show();
}

void LevelDesigner::HideTargetAndStation() {
    if (station)
        if (Target* t = station->getComponent<Target>()) t->Hide();
    if (target)
        if (Target* t = target->getComponent<Target>()) t->Hide();
}

// ---------------- per-level set-up ----------------

void LevelDesigner::setTarget() {
    Target* t = target ? target->getComponent<Target>() : nullptr;
    // Without a chosen step the ring is left as it is.
    if (!t || !_stepOfPattern) return;
    const Step& s = *_stepOfPattern;
    platform::Random& random = levelRandom();

    // Starts at 2, which covers a step allowing only two guards and also one allowing none.
    int32_t g = 2;
    // The upper bound of range is exclusive, so (2, 5) yields 2, 3 or 4. Two and four without
    // three are not adjacent, so that case draws 0 or 1 and maps it.
    if (s.has2Guard && s.has3Guard && s.has4Guard)
        g = random.range(2, 5);
    else if (s.has2Guard && s.has3Guard)
        g = random.range(2, 4);
    else if (s.has2Guard && s.has4Guard)
        g = random.range(0, 2) == 1 ? 4 : 2;
    else if (s.has3Guard && s.has4Guard)
        g = random.range(3, 5);
    else if (s.has3Guard)
        g = 3;
    else if (s.has4Guard)
        g = 4;

    t->SetGuards(static_cast<GuardType>(g));
    setGuardsColor(*t);
    if (t->activeRotator) {
        Color c = setSelectedGuard(*t->activeRotator);
        // Handed over as the next colour, whereas the first level sets the ball's colour directly.
        if (_ballCs) _ballCs->SetNextColor(c);
    }
    // Obstacles, movement and speed draw from one generator in this order; swapping the calls
    // would change the levels a given generator produces.
    t->SetObstacles(*station, s, random);
    setMoveTarget();
    t->SetPosition(*station, s.minHeightOfPositionTarget, s.maxHeightOfPositionTarget);
    if (!s.rotateSpeeds.empty() && t->activeRotator) {
        // The bound is the list's size, so each entry can be drawn; the emptiness test above keeps
        // the range valid.
        int32_t k = random.range(0, static_cast<int32_t>(s.rotateSpeeds.size()));
        if (Rotator* r = t->activeRotator->getComponent<Rotator>())
            r->Rotate(static_cast<float>(s.rotateSpeeds[static_cast<size_t>(k)]));
    }
    // Shown last, once guards, obstacles, place and speed are settled.
    t->Show();
}

void LevelDesigner::setGuardsColor(Target& targetCs) {
    GameObject* rotator = targetCs.activeRotator;
    if (!rotator) return;
    const int32_t n = rotator->childCount();
    std::vector<int32_t> idx;
    try {
        // Asks for n different palette indices, so no two guards share an entry; a palette with
        // fewer than n entries ends in the handler below.
        idx = RandomUtils::RandomUnRepeat(levelRandom(),
                                          static_cast<int32_t>(_gameObjectsColor.size()), n);
    } catch (const std::out_of_range&) {
        // A palette too short, reported by checkPalette at creation: the guards keep the
        // colours they have.
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        if (auto* r = rendererOf(rotator->child(i)))
            r->color = _gameObjectsColor[static_cast<size_t>(idx[static_cast<size_t>(i)])];
}

Color LevelDesigner::setSelectedGuard(GameObject& activeRotatorTransform) {
    // Level 0 uses the second guard and draws nothing; later levels pick among all children.
    int32_t index = 1;
    if (_numberLevel >= 1) index = levelRandom().range(0, activeRotatorTransform.childCount());
    GameObject* guard = activeRotatorTransform.child(index);
    // A ring without that child yields white, so callers still get a usable colour.
    if (!guard) return Color::white();
    guard->setTag(SELECTED_GUARD_TAG);
    // As a trigger, the edge reports contact without blocking, so the ball can pass through this
    // guard.
    if (auto* edge = guard->getComponent<platform::EdgeCollider2D>()) edge->setTrigger(true);
    if (auto* r = activeRotatorTransform.getComponent<Rotator>()) r->selectedGuard = guard;
    auto* sr = rendererOf(guard);
    // The colour is read from the renderer, so the guards must have been painted before this call.
    return sr ? sr->color : Color::white();
}

void LevelDesigner::setMoveTarget() {
    // Used without a test: setTarget, which calls this, has already returned if the step or the
    // target is missing.
    const Step& s = *_stepOfPattern;
    platform::Random& random = levelRandom();
    float smoothTimeForMove = 0;
    // The pick decides both whether the target moves and with which smooth time; on false the
    // target gets no movement from here.
    if (!RandomUtils::RandomPick(random, s.ProbabilityValueOfIsMoveTarget, s.smoothTimesForMove,
                                 smoothTimeForMove))
        return;
    if (Target* t = target->getComponent<Target>())
        t->SetMoveTarget(*station, s.minRangeOfSpaceMove, s.maxRangeOfSpaceMove, smoothTimeForMove);
}
