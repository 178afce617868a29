#pragma once
// The designer sections the scene is built from, one table each: the key, editor range and
// limits of each value. A section whose values are all one component's fields fills that
// component, which holds what they start as; the others fill a struct of the section's values.
// docs/designer-data.md documents every key listed here (a test checks it).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ads/AdsManeger.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/daily/DailyRun.h"
#include "game/level/FieldTable.h"
#include "game/level/Step.h"
#include "game/play/CameraManeger.h"
#include "game/play/GameManeger.h"
#include "game/targets/Obstacle.h"
#include "platform/camera.h"
#include "platform/math.h"
#include "scene/NodeBuilder.h"

namespace ringshot {

using Range = platform::DataNode::Range;
using Limit = platform::DataNode::Limit;

// Lengths in world units past which positions and impulses could overflow a float.
constexpr Limit kWorldLength{-1e4, 1e4};
using platform::keysOf;
using platform::ReadElsewhere;
using platform::readFields;

// The sections of ringshot.json, the obstacle kinds' among them; any other is an unknown key.
std::vector<std::string_view> sectionNames();

// The engine's own values, filled in before reading.
struct ApplicationSection {
    std::string identifier;
    float fixedTimeStep = 0;
};
inline constexpr Field<ApplicationSection> kApplicationFields[] = {
    {"identifier", &ApplicationSection::identifier},
    {"frameTime"},  // the frame time comes from the display, or --frame-time headless
    {"fixedTimeStep", &ApplicationSection::fixedTimeStep, Range{0.001, 0.05}, Limit{0.0005, 0.1}},
};

struct PhysicsSection {
    platform::Vec2 gravity;  // the engine's, filled in before reading
};
inline constexpr Field<PhysicsSection> kPhysicsFields[] = {
    {"gravity", &PhysicsSection::gravity, {}, Limit{-1e4, 1e4}},
};

inline constexpr Field<platform::Camera> kCameraFields[] = {
    {"orthographicSize", &platform::Camera::orthographicSize, Range{0.5, 100}, Limit{0.1, 1000}},
    {"background", &platform::Camera::background},
};

inline constexpr Field<CameraManeger> kCameraManegerFields[] = {
    {"distanceOfStationWithCamera", &CameraManeger::distanceOfStationWithCamera, {}, kWorldLength},
    {"smoothTime", &CameraManeger::_smoothTime, Range{0.0001, 10}},
    {"maxSpeedOfLerp", &CameraManeger::_maxSpeedOfLerp},
};

// A sprite's entry without its recipe (headless runs need only the sizes). The recipe keys
// are the rasteriser's.
struct SpriteSection {
    platform::Vec2 size{100, 100};
    float pixelsPerUnit = 100;
    platform::Vec2 pivot{0.5f, 0.5f};
};
inline constexpr Field<SpriteSection> kSpriteFields[] = {
    {"size", &SpriteSection::size},
    {"pixelsPerUnit", &SpriteSection::pixelsPerUnit, Range{1, 10000}},
    {"pivot", &SpriteSection::pivot},
    {"raster"},
    {"shape"},
};

struct BallSection {
    int32_t sortingOrder = 20;
    std::string sprite = "ball";
    float mass = 1;
    float gravityScale = 1;
    float linearDrag = 0;
    float radius = 0.5f;
    float bounciness = 0;
    float friction = 0.4f;
    float speedOfMoveToTarget = 0;
};
inline constexpr Field<BallSection> kBallFields[] = {
    {"sortingOrder", &BallSection::sortingOrder, {}, kSortingOrders},
    {"sprite", &BallSection::sprite},
    {"mass", &BallSection::mass, Range{0.001, 1000}, Limit{1e-6, 1e6}},
    {"gravityScale", &BallSection::gravityScale, {}, Limit{-1e4, 1e4}},
    {"linearDrag", &BallSection::linearDrag, Range{0, 100}},
    {"radius", &BallSection::radius, Range{0.01, 5}, Limit{0.001, 100}},
    {"bounciness", &BallSection::bounciness, Range{0, 1}},
    {"friction", &BallSection::friction, Range{0, 1}},
    {"trail"},  // kTrailFields
    {"speedOfMoveToTarget", &BallSection::speedOfMoveToTarget, Range{0.01, 100}},
};

// Ball.trail: continuous world-space particles.
struct TrailSection {
    float rate = 90;
    float lifetime = 0.35f;
    float startSize = 0.3f;
    float endSizeFactor = 0.1f;
    int32_t maxParticles = 64;
};
inline constexpr Field<TrailSection> kTrailFields[] = {
    {"rate", &TrailSection::rate, Range{0, 1000}},
    {"lifetime", &TrailSection::lifetime, Range{0.01, 10}},
    {"startSize", &TrailSection::startSize, Range{0, 10}},
    {"endSizeFactor", &TrailSection::endSizeFactor, Range{0, 10}},
    {"maxParticles", &TrailSection::maxParticles, Range{1, 4096}, Limit{1, 65536}},
};

// CollitionWithWall: the marker left where the ball meets a wall.
struct WallMarkerSection {
    platform::Color color;
    int32_t sortingOrder = 16;
    std::string sprite = "wallMarker";
};
inline constexpr Field<WallMarkerSection> kWallMarkerFields[] = {
    {"color", &WallMarkerSection::color},
    {"sortingOrder", &WallMarkerSection::sortingOrder, {}, kSortingOrders},
    {"sprite", &WallMarkerSection::sprite},
};

struct TrajectorySection {
    int32_t dotsNumber = 0;
    float dotsSpacing = 0;
    float deltaScaleForNextDots = 0;
    platform::Color dotsColor;
    int32_t sortingOrder = 15;
    std::string dotSprite = "dot";
};
inline constexpr Field<TrajectorySection> kTrajectoryFields[] = {
    {"dotsNumber", &TrajectorySection::dotsNumber, Range{0, 200}, Limit{0, 1000}},
    {"dotsSpacing", &TrajectorySection::dotsSpacing, Range{0.001, 1}},
    {"deltaScaleForNextDots", &TrajectorySection::deltaScaleForNextDots, Range{0, 1}},
    {"dotsColor", &TrajectorySection::dotsColor},
    {"sortingOrder", &TrajectorySection::sortingOrder, {}, kSortingOrders},
    {"dotSprite", &TrajectorySection::dotSprite},
};

// CircleDragingEfect: the circle drawn around the ball while aiming.
struct DragCircleSection {
    int32_t sortingOrder = 5;
    std::string sprite = "circle";
    float maxAlpha = 0.4f;  // at the longest pull
    float minAlpha = 0;     // just past the shortest that throws
};
inline constexpr Field<DragCircleSection> kDragCircleFields[] = {
    {"sortingOrder", &DragCircleSection::sortingOrder, {}, kSortingOrders},
    {"sprite", &DragCircleSection::sprite},
    {"maxAlpha", &DragCircleSection::maxAlpha, Range{0, 1}},
    {"minAlpha", &DragCircleSection::minAlpha, Range{0, 1}},
};

struct DottedLineSection {
    float size = 0.1f;
    float distance = 0.3f;
    platform::Color color;
    int32_t sortingOrder = 0;
    std::string dotSprite = "guideDot";
};
inline constexpr Field<DottedLineSection> kDottedLineFields[] = {
    {"size", &DottedLineSection::size, Range{0.01, 1}},
    // Dots are made one per spacing along a glide: a tiny spacing never ends the line.
    {"distance", &DottedLineSection::distance, Range{0.01, 2}, Limit{0.005, 1e4}},
    {"color", &DottedLineSection::color},
    {"sortingOrder", &DottedLineSection::sortingOrder, {}, kSortingOrders},
    {"dotSprite", &DottedLineSection::dotSprite},
};

struct EnvironmentSection {
    // The view reaches from a little below the station to well above it.
    platform::Vec2 backdropOffset{0, 2.5f};
    platform::Color backdropColor{0.15f, 0.17f, 0.32f, 1};
    std::string backdrop = "backdrop";
};
inline constexpr Field<EnvironmentSection> kEnvironmentFields[] = {
    {"backdropOffset", &EnvironmentSection::backdropOffset},
    {"backdropColor", &EnvironmentSection::backdropColor},
    {"backdrop", &EnvironmentSection::backdrop},
};

struct WallsSection {
    float halfLength = 40;
    float bounciness = 0.6f;
    platform::Color color{1, 1, 1, 0.25f};
    std::string sprite = "wall";
};
inline constexpr Field<WallsSection> kWallsFields[] = {
    {"halfLength", &WallsSection::halfLength, Range{1, 1000}, Limit{0.01, 1e4}},
    {"bounciness", &WallsSection::bounciness, Range{0, 1}},
    {"color", &WallsSection::color},
    {"sprite", &WallsSection::sprite},
};

struct CatcherSection {
    float height = 0.5f;
};
inline constexpr Field<CatcherSection> kCatcherFields[] = {
    {"height", &CatcherSection::height, Range{0.01, 10}},
};

// Target: the ring template.
struct TargetSection {
    int32_t sortingOrder = 10;
    platform::Color ringColor;
    std::string ringSprite = "ring";
    float triggerRadius = 0.5f;
    float guardThickness = 0.09f;
    float guardRadius = 0.6f;
    float guardGapDegrees = 6;
    int32_t guardArcSegments = 24;
    float guardBounciness = 0.5f;
    float showAndHideAnimationSpeed = 10;
};
inline constexpr Field<TargetSection> kTargetFields[] = {
    {"sortingOrder", &TargetSection::sortingOrder, {}, kSortingOrders},
    {"ringColor", &TargetSection::ringColor},
    {"ringSprite", &TargetSection::ringSprite},
    {"triggerRadius", &TargetSection::triggerRadius, Range{0.01, 5}},
    {"guardThickness", &TargetSection::guardThickness, Range{0, 1}, Limit{0, 10}},
    {"guardRadius", &TargetSection::guardRadius, Range{0.05, 5}},
    {"guardGapDegrees", &TargetSection::guardGapDegrees, Range{0, 60}},
    {"guardArcSegments", &TargetSection::guardArcSegments, Range{2, 128}, Limit{2, 256}},
    {"guardBounciness", &TargetSection::guardBounciness, Range{0, 1}},
    {"showAndHideAnimationSpeed", &TargetSection::showAndHideAnimationSpeed, Range{0.1, 20},
     Limit{0.01, 1000}},
};

// What the bot reads of every obstacle kind's section: how the ball bounces off it.
struct ObstacleBounceSection {
    float bounciness = 0;
};
inline constexpr Field<ObstacleBounceSection> kObstacleBounceFields[] = {
    {"bounciness", &ObstacleBounceSection::bounciness, Range{0, 1}},
};

struct LevelDesignerSection {
    std::vector<platform::Color> gameObjectsColor;
};
inline constexpr Field<LevelDesignerSection> kLevelDesignerFields[] = {
    {"gameObjectsColor", &LevelDesignerSection::gameObjectsColor},
    {"steps"},  // kStepFields, one entry per step
};

// A step of LevelDesigner.steps; the values it starts with are Step's. Its keys are these, each
// obstacle kind's (ObstacleKind::stepFields), then the glide's: see stepTables().
inline constexpr Field<Step> kStepFields[] = {
    {"name", &Step::name},           {"startFrom", &Step::startFrom},
    {"has2Guard", &Step::has2Guard}, {"has3Guard", &Step::has3Guard},
    {"has4Guard", &Step::has4Guard}, {"rotateSpeeds", &Step::rotateSpeeds, Range{-200, 200}},
};
inline constexpr Field<Step> kGlideStepFields[] = {
    {"ProbabilityValueOfIsMoveTarget", &Step::ProbabilityValueOfIsMoveTarget},
    {"minRangeOfSpaceMove", &Step::minRangeOfSpaceMove, {}, kStepNumbers},
    {"maxRangeOfSpaceMove", &Step::maxRangeOfSpaceMove, {}, kStepNumbers},
    {"smoothTimesForMove", &Step::smoothTimesForMove, Range{0.01, 2}, kStepNumbers},
    {"minHeightOfPositionTarget", &Step::minHeightOfPositionTarget, Range{0, 1}, kStepNumbers},
    {"maxHeightOfPositionTarget", &Step::maxHeightOfPositionTarget, Range{0, 1}, kStepNumbers},
};

// The tables a step is read through, in the order of its keys.
std::vector<Fields<Step>> stepTables();

inline constexpr Field<GameManeger> kGameManegerFields[] = {
    {"pushforce", &GameManeger::_pushforce, {}, Limit{-1e4, 1e4}},
    {"ratioMoveBallInTrajectory", &GameManeger::_ratioMoveBallInTrajectory, {}, Limit{-100, 100}},
    {"minDistance", &GameManeger::_minDistance, Range{0, 100}, kWorldLength},
    {"maxDistance", &GameManeger::_maxDistance, Range{0, 100}, kWorldLength},
};

// UIManeger: the menus' canvas and elements, their switch sprites and the help hint.
struct UIManegerSection {
    std::string instagramPageLink;
    std::string storeHost;
    float totalTimeForTimer = 0;
    std::string soundBtnOnStatusSp = "iconSoundOn";
    std::string soundBtnOffStatusSp = "iconSoundOff";
    std::string musicBtnOnStatusSp = "iconMusicOn";
    std::string musicBtnOffStatusSp = "iconMusicOff";
    std::string vibrationBtnOnStatusSp = "iconVibrationOn";
    std::string vibrationBtnOffStatusSp = "iconVibrationOff";
};
inline constexpr Field<UIManegerSection> kUIManegerFields[] = {
    {"helpHint"},  // kHelpHintFields
    {"canvas"},    // kCanvasFields
    {"elements"},  // UI elements
    {"daily"},     // kDailyFields
    {"instagramPageLink", &UIManegerSection::instagramPageLink},
    {"storeHost", &UIManegerSection::storeHost},
    {"totalTimeForTimer", &UIManegerSection::totalTimeForTimer, Range{0.001, 600}},
    {"soundBtnOnStatusSp", &UIManegerSection::soundBtnOnStatusSp},
    {"soundBtnOffStatusSp", &UIManegerSection::soundBtnOffStatusSp},
    {"musicBtnOnStatusSp", &UIManegerSection::musicBtnOnStatusSp},
    {"musicBtnOffStatusSp", &UIManegerSection::musicBtnOffStatusSp},
    {"vibrationBtnOnStatusSp", &UIManegerSection::vibrationBtnOnStatusSp},
    {"vibrationBtnOffStatusSp", &UIManegerSection::vibrationBtnOffStatusSp},
};

// UIManeger.daily: the page a shared result links to (the words are in Words, daily.*).
inline constexpr Field<DailyRun> kDailyFields[] = {
    {"link", &DailyRun::_link},
    {"confirmationTime", &DailyRun::_confirmationTime, Range{0.1, 60}},
    {"noticeTime", &DailyRun::_noticeTime, Range{0.1, 60}},
};

// ColourSymbols: a symbol per palette colour on its guards and the ball, and their switch.
struct ColourSymbolsSection {
    bool shownByDefault = true;  // before the player chooses
    float guardDistance = 0.8f;  // from the ring's centre to a guard's symbol
    platform::Color ballInk{0.106f, 0.122f, 0.231f, 1};
    std::string switchOnSprite = "iconSymbolsOn";
    std::string switchOffSprite = "iconSymbolsOff";
};
inline constexpr Field<ColourSymbolsSection> kColourSymbolsFields[] = {
    {"sprites"},  // names, one per palette colour, looked up as sprites
    {"shownByDefault", &ColourSymbolsSection::shownByDefault},
    {"guardDistance", &ColourSymbolsSection::guardDistance, Range{0, 5}},
    {"ballInk", &ColourSymbolsSection::ballInk},
    {"switchOnSprite", &ColourSymbolsSection::switchOnSprite},
    {"switchOffSprite", &ColourSymbolsSection::switchOffSprite},
};

// UIManeger.helpHint: the hand showing the pull gesture.
struct HelpHintSection {
    std::string sprite = "hand";
    platform::Color color;
    int32_t sortingOrder = 30;
    platform::Vec2 fingertip;  // on the hand sprite, world units
};
inline constexpr Field<HelpHintSection> kHelpHintFields[] = {
    {"sprite", &HelpHintSection::sprite},
    {"color", &HelpHintSection::color},
    {"sortingOrder", &HelpHintSection::sortingOrder, {}, kSortingOrders},
    {"fingertip", &HelpHintSection::fingertip},
    {"dots"},   // kHintDotsFields
    {"track"},  // kHintDotsFields, without spacing
};

// The hint's row of dots (helpHint.dots: the flight) or its track (helpHint.track: the pull).
struct HintDotsSection {
    int32_t count = 12;
    float spacing = 0.05f;  // seconds of flight between dots
    std::string sprite = "dot";
    platform::Color color = platform::Color::white();
    float scale = 1;
    int32_t sortingOrder = 15;
};
inline constexpr Field<HintDotsSection> kHintDotsFields[] = {
    {"count", &HintDotsSection::count, Range{0, 64}},
    {"spacing", &HintDotsSection::spacing, Range{0.005, 1}},
    {"sprite", &HintDotsSection::sprite},
    {"color", &HintDotsSection::color},
    {"scale", &HintDotsSection::scale, Range{0.01, 10}},
    {"sortingOrder", &HintDotsSection::sortingOrder, {}, kSortingOrders},
};
inline constexpr Field<HintDotsSection> kHintTrackFields[] = {
    {"count", &HintDotsSection::count, Range{0, 64}},
    {"sprite", &HintDotsSection::sprite},
    {"color", &HintDotsSection::color},
    {"scale", &HintDotsSection::scale, Range{0.01, 10}},
    {"sortingOrder", &HintDotsSection::sortingOrder, {}, kSortingOrders},
};

// A canvas (UIManeger.canvas, ScoreReceiveVFXManeger.canvas); it starts as the canvas does.
struct CanvasSection {
    platform::Vec2 referenceResolution;
    float matchWidthOrHeight = 0;
    int32_t sortOrder = 0;
    bool expand = false;
};
inline constexpr Field<CanvasSection> kCanvasFields[] = {
    {"referenceResolution", &CanvasSection::referenceResolution},
    {"matchWidthOrHeight", &CanvasSection::matchWidthOrHeight, Range{0, 1}},
    {"sortOrder", &CanvasSection::sortOrder, {}, kSortingOrders},
    {"expand", &CanvasSection::expand},
};

// ScoreReceiveVFXManeger: the score popups.
struct PopupsSection {};
inline constexpr Field<PopupsSection> kPopupsFields[] = {
    {"canvas"},    // kCanvasFields
    {"template"},  // kPopupTemplateFields
};

struct PopupTemplateSection {
    platform::Vec2 size{100, 100};
    std::string animator = "Popup";
    float screenMargin = 24;
    float linesPeakScale = 1.25f;
};
inline constexpr Field<PopupTemplateSection> kPopupTemplateFields[] = {
    {"size", &PopupTemplateSection::size},
    {"animator", &PopupTemplateSection::animator},
    {"screenMargin", &PopupTemplateSection::screenMargin, Range{0, 200}},
    {"linesPeakScale", &PopupTemplateSection::linesPeakScale, Range{1, 3}},
    {"children"},  // UI elements
};

inline constexpr Field<AudioAndVibrationManeger> kAudioFields[] = {
    {"timeOfLerpPlayAndStopMusic", &AudioAndVibrationManeger::_timeOfLerpPlayAndStopMusic,
     Range{0, 100}},
    {"deltaOfLerpToPlayAndStop", &AudioAndVibrationManeger::_deltaOfLerpToPlayAndStop,
     Range{0.0001, 1}},
    {"sounds"},  // kSoundFields, one entry per sound
};

// A sound of AudioAndVibrationManeger.sounds.
struct SoundSection {
    std::string name;
    AudioType audioType = AudioType::Music;
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnStart = false;
};
inline constexpr Field<SoundSection> kSoundFields[] = {
    {"name", &SoundSection::name},
    {"audioType", &SoundSection::audioType},
    {"clip", &SoundSection::clip},
    {"volume", &SoundSection::volume, Range{0, 1}},
    {"pitch", &SoundSection::pitch, Range{-3, 3}},
    {"loop", &SoundSection::loop},
    {"playOnStart", &SoundSection::playOnStart},
};

inline constexpr Field<AdsManeger> kAdsFields[] = {
    {"enableInterstitial", &AdsManeger::enableInterstitial},
    {"interstitialId", &AdsManeger::_interstitialId},
    {"enableNativeAd", &AdsManeger::enableNativeAd},
    {"nativeId", &AdsManeger::_nativeId},
    {"enableRewardAd", &AdsManeger::enableRewardAd},
    {"rewardId", &AdsManeger::_rewardId},
    {"numberOfCanShowRewardAdAfterEveryLoss", &AdsManeger::_numberOfCanShowRewardAdAfterEveryLoss,
     Range{0, 100}},
    {"allowOfRequestAds", &AdsManeger::_allowOfRequestAds, Range{0, 100}},
};

struct VFXManegerSection {};
inline constexpr Field<VFXManegerSection> kVFXManegerFields[] = {
    {"burst"},  // kBurstFields
};

// A burst of particles (VFXManeger.burst, a UI element's particles).
struct BurstSection {
    int32_t count = 24;
    float lifetime = 0.5f;
    platform::Vec2 speed{1.5f, 4};  // [min, max]
    float size = 0.12f;             // world units, or canvas units on a canvas
    float radius = 0.05f;
    float gravity = 0.5f;
    float endSizeFactor = 0.2f;
    std::string sprite = "particle";
    int32_t sortingOrder = 0;
};
inline constexpr Field<BurstSection> kBurstFields[] = {
    // The pool holds four bursts, and a pool holds at most 65536 particles.
    {"count", &BurstSection::count, Range{1, 1000}, Limit{0, 16384}},
    {"lifetime", &BurstSection::lifetime, Range{0.01, 10}},
    {"speed", &BurstSection::speed},
    {"size", &BurstSection::size, Range{0, 1000}},
    {"radius", &BurstSection::radius, Range{0, 1000}},
    {"gravity", &BurstSection::gravity},
    {"endSizeFactor", &BurstSection::endSizeFactor, Range{0, 10}},
    {"sprite", &BurstSection::sprite},
    {"sortingOrder", &BurstSection::sortingOrder, {}, kSortingOrders},
};

// Every table above by where its keys sit in the data ("Ball.trail", "LevelDesigner.steps[]",
// "Sprites.*" for each entry of Sprites).
struct SectionKeys {
    std::string_view section;
    std::vector<std::string_view> keys;
};
std::vector<SectionKeys> designerTables();

}  // namespace ringshot
