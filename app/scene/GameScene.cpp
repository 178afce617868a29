/*
 * Turns the game's JSON data into a live scene. The shipped data and animations are loaded and
 * overrides merged over them; buildGameScene then runs a Builder, whose methods read their
 * sections, create objects with components and leave pointers to them in a shared GameScene. Later
 * steps pick up those pointers, so the order of calls matters: sprites and animations first, the
 * camera before the environment, the environment before the level, the interface before the game
 * object. Values absent from the data keep their defaults, and problems are collected in
 * DataIssues while the build goes on. The readers of steps and palette stand apart from the
 * Builder and need no engine.
 */
#include "app/scene/GameScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/scene/NodeBuilder.h"
#include "game/ads/AdsManeger.h"
#include "game/aim/CircleDragingEfect.h"
#include "game/aim/CollitionWithWall.h"
#include "game/aim/Trajectory.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/effects/ScoreReceiveVFX.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/CameraManeger.h"
#include "game/play/GameManeger.h"
#include "game/targets/Barrier.h"
#include "game/targets/DottedLine.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "game/ui/UIManeger.h"
#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/camera.h"
#include "platform/content/font_loader.h"
#include "platform/content/raster.h"
#include "platform/content/synth.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/sprite.h"
#include "platform/ui.h"

#ifndef RINGSHOT_ASSETS_DIR
// Used when the build sets no directory. It is relative, so it is resolved against the working
// directory; the RINGSHOT_ASSETS environment variable overrides it at run time.
#define RINGSHOT_ASSETS_DIR "assets"
#endif
#ifndef RINGSHOT_FONT_PNG
// Both font paths hang on the test of the first: a build that defines RINGSHOT_FONT_PNG has to
// define RINGSHOT_FONT_JSON as well.
#define RINGSHOT_FONT_PNG "content/font-main.png"
#define RINGSHOT_FONT_JSON "content/font-main.json"
#endif

namespace ringshot {

using platform::Color;
using platform::DataIssues;
using platform::DataNode;
using platform::Engine;
using platform::GameObject;
using platform::Vec2;
using platform::Vec3;
using Range = DataNode::Range;
using Limit = DataNode::Limit;

// Lengths in world units past which positions and impulses could overflow a float.
constexpr Limit kWorldLength{-1e4, 1e4};
// The step validation must see a step's values as written, so the few too large for the
// game's arithmetic (a target placed at infinity) are refused rather than clamped.
constexpr Limit kStepNumbers{-1e6, 1e6, true};
using nlohmann::json;

// An empty RINGSHOT_ASSETS counts as unset; taken literally it would turn the paths below into
// "/ringshot.json", at the root of the disk.
std::string assetsDirectory() {
    if (const char* env = std::getenv("RINGSHOT_ASSETS"); env && *env) return env;
    return RINGSHOT_ASSETS_DIR;
}

// The last path, the overrides, is left empty, which loadGameData takes to mean the shipped data
// alone.
GameDataFiles defaultDataFiles() {
    std::string dir = assetsDirectory();
    return {dir + "/ringshot.json", dir + "/animations.json", ""};
}

// Both shipped files are loaded before either result is tested, so one run reports the problems of
// both. On false the outputs may already hold new content, for instance when only the overrides
// fail to load; a caller should use them only on true.
bool loadGameData(const GameDataFiles& files, json& data, json& animations, DataIssues& issues) {
    auto shipped = platform::loadJsonFile(files.shipped, issues);
    auto anims = platform::loadJsonFile(files.animations, issues);
    if (!shipped || !anims) return false;
    data = std::move(*shipped);
    animations = std::move(*anims);
    // The merge below indexes data by section name, and the JSON library throws when an array or a
    // number is indexed by a string.
    if (!data.is_object()) {
        issues.error(files.shipped, "expected an object of sections");
        return false;
    }
    if (files.overrides.empty()) return true;
    auto extra = platform::loadJsonFile(files.overrides, issues);
    return extra && mergeGameData(std::move(*extra), files.overrides, data, animations, issues);
}

// Merges one level deep and moves the values out of extra. With shipped Ball {mass 1, radius 0.2},
// an override Ball {mass 2} gives mass 2 and keeps radius 0.2. Anything nested deeper, such as
// Ball's trail or the LevelDesigner steps, is replaced whole, so an override must repeat the parts
// it wants to keep.
bool mergeGameData(json&& extra, const std::string& where, json& data, json& animations,
                   DataIssues& issues) {
    if (!extra.is_object()) {
        issues.error(where, "expected an object of sections");
        return false;
    }
    // Keys of a section replace the shipped keys; the others stay.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // Animations live in a document of their own, so that section is diverted there. For a
        // section data lacks, the index inserts a null, which is no object, and the whole value is
        // moved in.
        json& into = it.key() == "Animations" ? animations : data[it.key()];
        if (it.value().is_object() && into.is_object())
            for (auto kv = it.value().begin(); kv != it.value().end(); ++kv)
                into[kv.key()] = std::move(kv.value());
        else
            into = std::move(it.value());
    }
    return true;
}

// ---------------- steps and palette ----------------

namespace {
// The names stand for percentages, which are also the values of the enum: "medium" is stored as
// 50. The field changes only when readEnum succeeds, so a missing key keeps the step's default.
void readProbability(const DataNode& n, std::string_view key, Probability& out) {
    int32_t v = static_cast<int32_t>(out);
    if (n.readEnum(key, v,
                   {{"never", 0}, {"few", 25}, {"medium", 50}, {"mostly", 75}, {"always", 100}}))
        out = static_cast<Probability>(v);
}
}  // namespace

// Replaces the whole list. A missing key or a value that is no array leaves steps as they were,
// while an empty array empties them.
void readSteps(const DataNode& ld, std::vector<Step>& steps) {
    DataNode list = ld.child("steps");
    if (!list.json()) return;
    if (!list.expectArray()) return;
    steps.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        DataNode n = list.at(i);
        Step s;
        // An entry that is no object still adds a default step, so positions match the file: with
        // a bad entry 1, the file's entry 2 is still steps[2].
        if (!n.expectObject()) {
            steps.push_back(s);
            continue;
        }
        // These names have to match the reads below, spelling and capitals included; a key that is
        // read but not listed would be warned of as unknown.
        n.allowKeys({"name", "startFrom", "has2Guard", "has3Guard", "has4Guard", "rotateSpeeds",
                     "probabilityOfBarrierExistence", "minHeightBarrier", "maxHeightBarrier",
                     "barrierSizes", "probabilityOfCanScaleBarrier", "scalingValue",
                     "ProbabilityOfCanMoveBarrier", "ProbabilityValueOfIsMoveTarget",
                     "minRangeOfSpaceMove", "maxRangeOfSpaceMove", "smoothTimesForMove",
                     "minHeightOfPositionTarget", "maxHeightOfPositionTarget"});
        n.read("name", s.name);
        n.read("startFrom", s.startFrom);
        n.read("has2Guard", s.has2Guard);
        n.read("has3Guard", s.has3Guard);
        n.read("has4Guard", s.has4Guard);
        n.read("rotateSpeeds", s.rotateSpeeds, Range{-200, 200});
        readProbability(n, "probabilityOfBarrierExistence", s.probabilityOfBarrierExistence);
        n.read("minHeightBarrier", s.minHeightBarrier, Range{0, 0.5}, kStepNumbers);
        n.read("maxHeightBarrier", s.maxHeightBarrier, Range{0, 0.5}, kStepNumbers);
        n.read("barrierSizes", s.barrierSizes, Range{0.5, 1}, kStepNumbers);
        readProbability(n, "probabilityOfCanScaleBarrier", s.probabilityOfCanScaleBarrier);
        n.read("scalingValue", s.scalingValue, Range{0.01, 0.5}, kStepNumbers);
        readProbability(n, "ProbabilityOfCanMoveBarrier", s.ProbabilityOfCanMoveBarrier);
        readProbability(n, "ProbabilityValueOfIsMoveTarget", s.ProbabilityValueOfIsMoveTarget);
        n.read("minRangeOfSpaceMove", s.minRangeOfSpaceMove, kStepNumbers);
        n.read("maxRangeOfSpaceMove", s.maxRangeOfSpaceMove, kStepNumbers);
        n.read("smoothTimesForMove", s.smoothTimesForMove, Range{0.01, 2}, kStepNumbers);
        n.read("minHeightOfPositionTarget", s.minHeightOfPositionTarget, Range{0, 1}, kStepNumbers);
        n.read("maxHeightOfPositionTarget", s.maxHeightOfPositionTarget, Range{0, 1}, kStepNumbers);
        steps.push_back(std::move(s));
    }
}

// Reads straight into the caller's vector, so without the key the palette it already holds stays.
void readPalette(const DataNode& ld, std::vector<Color>& palette) {
    ld.read("gameObjectsColor", palette);
}

// ---------------- the scene ----------------

namespace {

// Holds the state of one build. The root node and the NodeBuilder report to the same DataIssues,
// and out gathers pointers as the methods run, so a method may use only what an earlier one has
// filled in.
struct Builder {
    Engine& engine;
    platform::Scene& scene;
    DataNode root;
    NodeBuilder nodes;
    GameScene out;

    Builder(Engine& e, const json& data, DataIssues& issues)
        : engine(e), scene(e.scene()), root(platform::rootNode(data, issues)), nodes(e, issues) {}

    DataIssues& issues() { return root.issues(); }
    // The result of expectObject is dropped on purpose of the callers: they read on from whatever
    // node comes back and their defaults stand. Only code that touches the raw JSON has to test
    // isObject itself.
    DataNode section(std::string_view name) {
        DataNode n = root.child(name);
        n.expectObject();
        return n;
    }

    // Adds a renderer showing the sprite the key names, or the fallback when the key is absent.
    // The colour is taken as it is now, so callers read their colour key first. The sprite pointer
    // can be null, which the callers that measure it test for.
    platform::SpriteRenderer& addSprite(GameObject& o, const DataNode& n, std::string_view key,
                                        std::string fallback, Color color, int order) {
        auto& r = o.addComponent<platform::SpriteRenderer>();
        std::string name = std::move(fallback);
        n.read(key, name);
        // The path, for example "Ball.sprite", lets a problem with the lookup be reported at the
        // key that caused it.
        r.sprite = nodes.sprite(name, n.path() + "." + std::string(key));
        r.color = color;
        r.sortingOrder = order;
        return r;
    }

    // Registers the sprites under their names, either rasterized or, without pixels, as bare
    // measurements. The second form still matters to play: the barrier's collider is shaped from
    // its sprite's size.
    void sprites(const SceneContent& content) {
        DataNode s = section("Sprites");
        // Both branches below dereference the raw JSON, so a section that is no object has to end
        // here.
        if (!s.isObject()) return;
        if (content.pixels) {
            platform::RasterOptions o;
            o.resolutionScale = content.spriteResolution;
            platform::rasterizeSprites(*s.json(), engine.assets(), issues(), "Sprites", o);
            return;
        }
        for (auto it = s.json()->begin(); it != s.json()->end(); ++it) {
            DataNode n = s.child(it.key());
            if (!n.expectObject()) continue;
            // "shape" and "raster" are accepted though not read here, so the same data passes
            // without warnings whether or not pixels are drawn.
            n.allowKeys({"size", "pixelsPerUnit", "pivot", "shape", "raster"});
            platform::Sprite sp;
            sp.name = it.key();
            n.read("size", sp.sizePixels);
            n.read("pixelsPerUnit", sp.pixelsPerUnit, Range{1, 10000});
            n.read("pivot", sp.pivot);
            // The read gives a range but no hard limit, so zero or less can arrive. The size in
            // world units is pixels divided by this number: 256 pixels at 100 make 2.56 units.
            if (sp.pixelsPerUnit <= 0) sp.pixelsPerUnit = 100;
            engine.assets().add<platform::Sprite>(it.key(), sp);
        }
    }

    // Runs before environment(), which works out its height from this camera's orthographicSize.
    // The ball does not exist yet, so buildGameScene sets the CameraManeger's _ballCs afterwards.
    GameObject& camera() {
        DataNode c = section("Camera");
        c.allowKeys({"orthographicSize", "background"});
        auto& o = scene.createObject("Main Camera");
        o.setTag("MainCamera");
        o.setLocalPosition({0, 0, -10});
        auto& cam = o.addComponent<platform::Camera>();
        c.read("orthographicSize", cam.orthographicSize, Range{0.5, 100}, Limit{0.1, 1000});
        c.read("background", cam.background);
        auto& cm = o.addComponent<CameraManeger>();
        DataNode m = section("CameraManeger");
        m.allowKeys({"distanceOfStationWithCamera", "smoothTime", "maxSpeedOfLerp"});
        m.read("distanceOfStationWithCamera", cm.distanceOfStationWithCamera, {}, kWorldLength);
        m.read("smoothTime", cm._smoothTime, Range{0.0001, 10});
        m.read("maxSpeedOfLerp", cm._maxSpeedOfLerp);
        out.camera = &cm;
        return o;
    }

    // Sets the engine's gravity, fixed step and identifier, and checks the names of all top-level
    // sections on the way.
    void physics() {
        DataNode p = section("Physics");
        p.allowKeys({"gravity"});
        // Starts from the engine's own gravity and writes back only after a successful read, so
        // data without the key changes nothing. The fixed step below works the same way.
        Vec2 g = engine.physics().gravity();
        if (p.read("gravity", g, Limit{-1e4, 1e4})) engine.physics().setGravity(g);
        DataNode a = section("Application");
        a.allowKeys({"identifier", "frameTime", "fixedTimeStep"});
        // A new section has to be listed here or it is warned of, also when it comes from an
        // overrides file. "Animations" is absent because mergeGameData has already moved it to the
        // other document.
        root.allowKeys({"Application",
                        "Camera",
                        "Physics",
                        "Sprites",
                        "Clips",
                        "GameManeger",
                        "Ball",
                        "CameraManeger",
                        "Walls",
                        "Catcher",
                        "Environment",
                        "LevelDesigner",
                        "Target",
                        "Barrier",
                        "Trajectory",
                        "CircleDragingEfect",
                        "CollitionWithWall",
                        "DottedLine",
                        "UIManeger",
                        "ScoreReceiveVFXManeger",
                        "AudioAndVibrationManeger",
                        "AdsManeger",
                        "VFXManeger"});
        std::string id;
        if (a.read("identifier", id)) engine.setApplicationIdentifier(id);
        float fixed = engine.time().fixedDeltaTime();
        // The limits allow from 2000 steps a second (0.0005) down to 10 (0.1). The floor keeps the
        // step above zero, where simulated time would not advance.
        if (a.read("fixedTimeStep", fixed, Range{0.001, 0.05}, Limit{0.0005, 0.1}))
            engine.time().setFixedDeltaTime(fixed);
    }

    // Builds the ball with its body, collider, animator and trail, then hands the Ball component
    // the trail and the wall marker it needs.
    Ball& ball() {
        DataNode b = section("Ball");
        b.allowKeys({"speedOfMoveToTarget", "radius", "mass", "gravityScale", "linearDrag",
                     "bounciness", "friction", "sprite", "sortingOrder", "trail"});
        auto& o = scene.createObject("Ball");
        // Default drawing orders, back to front: backdrop -100, walls 1, drag circle 5, ring 10,
        // guards 11, barrier 12, aiming dots 15, wall marker 16, trail 19, ball 20. Moving one by
        // data can put it in front of its neighbours.
        int order = 20;
        b.read("sortingOrder", order, {}, kSortingOrders);
        addSprite(o, b, "sprite", "ball", Color{}, order);
        auto& rb = o.addComponent<platform::RigidBody2D>();
        // The lower limit keeps the mass above zero, since an impulse is divided by it to give a
        // change of speed.
        b.read("mass", rb.mass, Range{0.001, 1000}, Limit{1e-6, 1e6});
        b.read("gravityScale", rb.gravityScale, {}, Limit{-1e4, 1e4});
        b.read("linearDrag", rb.linearDrag, Range{0, 100});
        auto& col = o.addComponent<platform::CircleCollider2D>();
        b.read("radius", col.radius, Range{0.01, 5}, Limit{0.001, 100});
        b.read("bounciness", col.bounciness, Range{0, 1});
        b.read("friction", col.friction, Range{0, 1});
        auto& anim = o.addComponent<platform::Animator>();
        nodes.controller(anim, "Ball", b.path());

        // The trail: continuous world-space particles in the ball's colour.
        auto& trailObj = scene.createObject("Trail", &o);
        auto& trail = trailObj.addComponent<platform::ParticleSystem>();
        DataNode t = b.child("trail");
        t.expectObject();
        t.allowKeys({"rate", "lifetime", "startSize", "endSizeFactor", "maxParticles"});
        // One below the ball's order, so the trail follows the ball when sortingOrder is changed
        // and stays behind it.
        nodes.trail(trail, t, order - 1);

        auto& ball = o.addComponent<Ball>();
        b.read("speedOfMoveToTarget", ball._speedOfMoveToTarget, Range{0.01, 100});
        ball.ballTrailer = &trail;
        ball._vFXOfBallCollisionWithWallTemplate = wallMarkerTemplate();
        out.ball = &ball;
        return ball;
    }

    // Called from ball(), but configured by its own section, CollitionWithWall. The order and
    // colour are read before addSprite, which copies them into the renderer.
    platform::Template wallMarkerTemplate() {
        DataNode m = section("CollitionWithWall");
        m.allowKeys({"sprite", "color", "sortingOrder"});
        platform::Template t = scene.createTemplate("Wall marker");
        Color color;
        m.read("color", color);
        int order = 16;
        m.read("sortingOrder", order, {}, kSortingOrders);
        addSprite(*t.root(), m, "sprite", "wallMarker", color, order);
        auto& anim = t.root()->addComponent<platform::Animator>();
        nodes.controller(anim, "WallMarker", m.path());
        t.root()->addComponent<CollitionWithWall>();
        return t;
    }

    // Builds the aiming line with a template for its dots. Its two colliders stay unset here,
    // because the walls do not exist yet; buildGameScene fills them in later.
    Trajectory& trajectory() {
        DataNode d = section("Trajectory");
        d.allowKeys({"dotsNumber", "dotsSpacing", "deltaScaleForNextDots", "dotsColor", "dotSprite",
                     "sortingOrder"});
        auto& o = scene.createObject("Trajectory");
        auto& dots = scene.createObject("Dots", &o);
        auto& tr = o.addComponent<Trajectory>();
        tr._dotsParent = &dots;
        d.read("dotsNumber", tr._dotsNumber, Range{0, 200}, Limit{0, 1000});
        d.read("dotsSpacing", tr._dotsSpacing, Range{0.001, 1});
        d.read("deltaScaleForNextDots", tr._deltaScaleForNextDots, Range{0, 1});
        d.read("dotsColor", tr._dotsColor);
        int order = 15;
        d.read("sortingOrder", order, {}, kSortingOrders);
        tr._dotTemplate = scene.createTemplate("Dot");
        addSprite(*tr._dotTemplate.root(), d, "dotSprite", "dot", tr._dotsColor, order);
        // 30 dots at 0.03 give 0.9 and pass; 40 at 0.03 give 1.2 and are warned of. It is only a
        // warning, and the values are kept.
        if (tr._dotsNumber * tr._deltaScaleForNextDots >= 1)
            issues().warning(d.path() + ".deltaScaleForNextDots",
                             "dotsNumber x deltaScaleForNextDots reaches 1: the last dots vanish");
        out.trajectory = &tr;
        return tr;
    }

    // Has to run before gameManeger(), which takes out.dragCircle. A sprite that was not found
    // skips the width check, and the component is created in either case.
    void dragCircle(GameObject& ballObj) {
        DataNode d = section("CircleDragingEfect");
        d.allowKeys({"sprite", "sortingOrder"});
        auto& o = scene.createObject("Drag circle");
        int order = 5;
        d.read("sortingOrder", order, {}, kSortingOrders);
        auto& r = addSprite(o, d, "sprite", "circle", Color{}, order);
        if (r.sprite && r.sprite->size().x <= 0.5f)
            issues().error(d.path() + ".sprite", "the circle sprite must be wider than 0.5 units");
        auto& c = o.addComponent<CircleDragingEfect>();
        c._ball = &ballObj;
        out.dragCircle = &c;
    }

    // Sets up the guide shown along a glide. With the smallest distance the limit allows, 0.005, a
    // glide of 5 units takes about 1000 dots, which bounds the work.
    void dottedLine() {
        DataNode d = section("DottedLine");
        d.allowKeys({"size", "distance", "color", "dotSprite", "sortingOrder"});
        auto& o = scene.createObject("Dotted line");
        auto& dl = o.addComponent<DottedLine>();
        d.read("size", dl._size, Range{0.01, 1});
        // Dots are made one per spacing along a glide: a tiny spacing never ends the line.
        d.read("distance", dl._distance, Range{0.01, 2}, Limit{0.005, 1e4});
        d.read("color", dl._color);
        d.read("sortingOrder", dl._sortingOrder, {}, kSortingOrders);
        std::string sprite = "guideDot";
        d.read("dotSprite", sprite);
        // The object gets no renderer of its own: the sprite is handed to the DottedLine component
        // along with the order and colour.
        dl._dotSprite = nodes.sprite(sprite, d.path() + ".dotSprite");
        out.dottedLine = &dl;
    }

    // Needs camera() to have run and fills the walls, catcher and environment that levelDesigner()
    // passes on. With an orthographicSize of 5 the root stands at y = 2 - 2.5 = -0.5.
    GameObject& environment() {
        auto& env = scene.createObject("Environment");
        // Level with the first station from the start: the level designer gives the walls and
        // the catcher their world places while the surroundings stand here and then moves the
        // surroundings to the station, which would carry them off by any other start height.
        if (out.camera)
            if (auto* cam = out.camera->gameObject().getComponent<platform::Camera>())
                env.setPosition({0, 2 - cam->orthographicSize / 2, 0});
        DataNode e = section("Environment");
        e.allowKeys({"backdrop", "backdropColor", "backdropOffset"});
        auto& backdrop = scene.createObject("Backdrop", &env);
        // The view reaches from a little below the station to well above it.
        Vec2 offset{0, 2.5f};
        e.read("backdropOffset", offset);
        backdrop.setLocalPosition(offset);
        Color bc{0.15f, 0.17f, 0.32f, 1};
        e.read("backdropColor", bc);
        // The order is fixed at -100 rather than read from the data, far below the defaults of the
        // other sprites.
        addSprite(backdrop, e, "backdrop", "backdrop", bc, -100);

        DataNode w = section("Walls");
        w.allowKeys({"sprite", "color", "halfLength", "bounciness"});
        // Half of the wall's length: 40 makes an edge from -40 to 40, 80 units high. The limit
        // keeps it above zero, so the two end points never coincide.
        float half = 40;
        w.read("halfLength", half, Range{1, 1000}, Limit{0.01, 1e4});
        float bounce = 0.6f;
        w.read("bounciness", bounce, Range{0, 1});
        Color wc{1, 1, 1, 0.25f};
        w.read("color", wc);
        // These strings are the objects' tags as well as their names, so changing one changes
        // both. Index 0 is the left wall and 1 the right, and out.walls is read by that index
        // later.
        const char* names[2] = {"Wall L", "Wall R"};
        for (int i = 0; i < 2; ++i) {
            auto& wall = scene.createObject(names[i], &env);
            wall.setTag(names[i]);
            auto& edge = wall.addComponent<platform::EdgeCollider2D>();
            edge.points = {{0, -half}, {0, half}};
            edge.bounciness = bounce;
            edge.friction = 0;
            addSprite(wall, w, "sprite", "wall", wc, 1);
            out.walls[i] = &wall;
        }

        DataNode c = section("Catcher");
        c.allowKeys({"height"});
        float h = 0.5f;
        c.read("height", h, Range{0.01, 10});
        auto& catcher = scene.createObject("Catcher", &env);
        // The tag comes from LevelDesigner's constant, so the object and the code that compares
        // tags cannot drift apart.
        catcher.setTag(LevelDesigner::PAUSEDER_BALL_TAG);
        auto& box = catcher.addComponent<platform::BoxCollider2D>();
        box.size = {1, h};
        // As a trigger the box reports the ball without stopping it.
        box.setTrigger(true);
        out.catcher = &catcher;
        out.environment = &env;
        return env;
    }

    // The ring: a sprite, a circular trigger area and three inactive rotators of guards.
    platform::Template ringTemplate() {
        // The root carries the ring's sprite, trigger and Target; below it hang the rotators, each
        // with its guards. The keys are read once, before the loops, so all guards share the same
        // radius, thickness, gap and bounce.
        DataNode t = section("Target");
        t.allowKeys({"showAndHideAnimationSpeed", "ringSprite", "ringColor", "triggerRadius",
                     "guardRadius", "guardThickness", "guardGapDegrees", "guardArcSegments",
                     "guardBounciness", "sortingOrder"});
        platform::Template ring = scene.createTemplate("Ring");
        GameObject& root = *ring.root();
        int order = 10;
        t.read("sortingOrder", order, {}, kSortingOrders);
        Color ringColor;
        t.read("ringColor", ringColor);
        addSprite(root, t, "ringSprite", "ring", ringColor, order);
        auto& trigger = root.addComponent<platform::CircleCollider2D>();
        t.read("triggerRadius", trigger.radius, Range{0.01, 5});
        trigger.setTrigger(true);
        float guardRadius = 0.6f, thickness = 0.09f, gap = 6, bounce = 0.5f;
        t.read("guardThickness", thickness, Range{0, 1}, Limit{0, 10});
        int32_t segments = 24;
        t.read("guardRadius", guardRadius, Range{0.05, 5});
        t.read("guardGapDegrees", gap, Range{0, 60});
        t.read("guardArcSegments", segments, Range{2, 128}, Limit{2, 256});
        t.read("guardBounciness", bounce, Range{0, 1});
        // The arc below divides by segments, so the floor of 2 is kept here too, whatever the read
        // has left in it.
        segments = std::max(segments, 2);

        auto& target = root.addComponent<Target>();
        t.read("showAndHideAnimationSpeed", target._showAndHideAnimationSpeed, Range{0.1, 20},
               Limit{0.01, 1000});
        GameObject* rotators[3] = {};
        // These arrays and the rotators run in step. The number in each name is the turn between
        // guards: 360 / 2 = 180, 360 / 3 = 120, 360 / 4 = 90.
        const int counts[3] = {2, 3, 4};
        const char* names[3] = {"Rotator180", "Rotator120", "Rotator90"};
        for (int r = 0; r < 3; ++r) {
            int n = counts[r];
            auto& rot = scene.createObject(names[r], &root);
            rot.setActive(false);
            rot.addComponent<Rotator>();
            nodes.controller(rot.addComponent<platform::Animator>(), "Rotator", t.path());
            float span = 360.0f / n;
            for (int k = 0; k < n; ++k) {
                auto& g = scene.createObject("Guard " + std::to_string(k), &rot);
                g.setTag(LevelDesigner::GUARD_TAG);
                // Every guard of a rotator has the same arc in its own frame and is only turned
                // into place: three guards stand at 0, 120 and 240 degrees.
                g.setLocalRotation(span * k);
                auto& sr = g.addComponent<platform::SpriteRenderer>();
                // The names are built, not read from Target, so the data's sprites have to include
                // guard2, guard3 and guard4.
                sr.sprite = nodes.sprite("guard" + std::to_string(n), t.path());
                sr.sortingOrder = order + 1;
                auto& edge = g.addComponent<platform::EdgeCollider2D>();
                edge.bounciness = bounce;
                edge.friction = 0;
                // Half the thickness on each side of the arc: 0.09 gives 0.045, so at radius 0.6
                // the solid band runs from 0.555 to 0.645.
                edge.edgeRadius = thickness / 2;  // the ball bounces off the arc's drawn edge
                // The arc of this guard in its own frame, centred on +x: on the first level
                // (rotator at 30 degrees) the open guard, child 1, faces the start station.
                float a0 = -span / 2 + gap / 2, a1 = span / 2 - gap / 2;
                // Runs up to and including segments, giving one point more than there are
                // segments. For three guards with a gap of 6 the arc goes from -57 to 57 degrees:
                // 24 segments of 4.75 degrees, 25 points. Each guard gives up half the gap at
                // either end, so neighbours are 6 degrees apart.
                for (int s = 0; s <= segments; ++s) {
                    // The product with s is a float before the division, so segments does not cut
                    // it to whole numbers. The last factor turns degrees into radians.
                    float a = (a0 + (a1 - a0) * s / segments) * 3.14159265f / 180.0f;
                    edge.points.push_back({guardRadius * std::cos(a), guardRadius * std::sin(a)});
                }
                nodes.controller(g.addComponent<platform::Animator>(), "Guard", t.path());
            }
            rotators[r] = &rot;
        }
        // Matches the order of counts above: index 0 holds two guards, 1 three and 2 four.
        // Reordering one without the other would give the Target the wrong rings.
        target._rotator180 = rotators[0];
        target._rotator120 = rotators[1];
        target._rotator90 = rotators[2];
        target._barrierTemplate = barrierTemplate();
        return ring;
    }

    // Built from ringTemplate() and held by the Target component, not by the GameScene. The sprite
    // is added before the collider because the outline is measured from it.
    platform::Template barrierTemplate() {
        DataNode b = section("Barrier");
        b.allowKeys({"sprite", "color", "speedOfShowAndHide", "scalingSpeed", "bounciness",
                     "sortingOrder"});
        platform::Template t = scene.createTemplate("Barrier");
        GameObject& root = *t.root();
        root.setTag("Barrier");
        Color color;
        b.read("color", color);
        int order = 12;
        b.read("sortingOrder", order, {}, kSortingOrders);
        auto& sr = addSprite(root, b, "sprite", "barrier", color, order);
        // The outline of the drawn bar with a shallow roof: a flat top would let a ball that
        // lands gently rest on it for good, above the station, where no loss is ever seen.
        Vec2 size = sr.sprite ? sr.sprite->size() : Vec2{1.2f, 0.24f};
        // For a bar of 1.2 by 0.24, hx is 0.6, hy 0.12 and roof 0.072, so the ridge lies at 0.192
        // above the centre and each side slopes by about 7 degrees.
        float hx = size.x / 2, hy = size.y / 2, roof = hy * 0.6f;
        auto& edge = root.addComponent<platform::EdgeCollider2D>();
        // The first corner is repeated at the end because an edge collider is an open line;
        // without it the left side would have no edge.
        edge.points = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {0, hy + roof}, {-hx, hy}, {-hx, -hy}};
        edge.friction = 0;
        b.read("bounciness", edge.bounciness, Range{0, 1});
        auto& barrier = root.addComponent<Barrier>();
        b.read("speedOfShowAndHide", barrier._speedOfShowAndHide, Range{0.01, 2});
        b.read("scalingSpeed", barrier._scalingSpeed, Range{0.1, 2});
        return t;
    }

    // Needs environment() to have run, since the walls and the catcher are taken from out. The
    // ring template, and the barrier inside it, are built on the way.
    LevelDesigner& levelDesigner(Ball& ball, GameObject& env, Trajectory& tr) {
        DataNode d = section("LevelDesigner");
        d.allowKeys({"gameObjectsColor", "steps"});
        auto& parent = scene.createObject("Targets");
        platform::Template ring = ringTemplate();
        auto& o = scene.createObject("Level");
        auto& ld = o.addComponent<LevelDesigner>();
        readPalette(d, ld._gameObjectsColor);
        readSteps(d, ld._steps);
        ld._ballCs = &ball;
        ld._environment = &env;
        ld._wall_L = out.walls[0];
        ld._wall_R = out.walls[1];
        ld._ballPauseder = out.catcher;
        ld.targetTemplate = ring;
        // Targets is a root object of its own rather than a child of the environment, so moving
        // the surroundings to another station does not carry the rings along.
        ld.targetParent = &parent;
        ld._trajectoryCs = &tr;
        out.levelDesigner = &ld;
        return ld;
    }

    // Runs after dragCircle() and buildInterface(), since it takes the drag circle and the drag
    // area from out as they stand at this moment.
    GameManeger& gameManeger(Ball& ball, Trajectory& tr) {
        DataNode g = section("GameManeger");
        g.allowKeys({"pushforce", "ratioMoveBallInTrajectory", "minDistance", "maxDistance"});
        auto& o = scene.createObject("Game");
        auto& gm = o.addComponent<GameManeger>();
        g.read("pushforce", gm._pushforce, {}, Limit{-1e4, 1e4});
        g.read("ratioMoveBallInTrajectory", gm._ratioMoveBallInTrajectory, {}, Limit{-100, 100});
        g.read("minDistance", gm._minDistance, Range{0, 100}, kWorldLength);
        g.read("maxDistance", gm._maxDistance, Range{0, 100}, kWorldLength);
        // Written as a negated comparison so that equal distances fail, and so would a value that
        // is not a number. The problem is reported and the object is still built.
        if (!(gm._maxDistance > gm._minDistance))
            issues().error(g.path() + ".maxDistance", "must be greater than minDistance");
        gm._ballCs = &ball;
        gm._trajectory = &tr;
        gm._circledragingEfectCs = out.dragCircle;
        gm._dragBtn = out.dragArea;
        // Points the drag area's target at the Game object, which carries the GameManeger. Without
        // a drag area nothing is wired.
        if (out.dragArea)
            if (auto* area = out.dragArea->getComponent<platform::PointerArea>()) area->target = &o;
        out.gameManeger = &gm;
        return gm;
    }
};

}  // namespace

// Fixes the order in which the Builder's methods run. The result holds plain pointers to objects
// that belong to the engine's scene, so it is of use only while those objects live.
GameScene buildGameScene(Engine& engine, const json& data, const json& animations,
                         DataIssues& issues, const SceneContent& content) {
    Builder b(engine, data, issues);
    // The animations have to be in place before the first nodes.controller call, which asks for a
    // controller by name.
    b.nodes.loadAnimations(animations);
    b.sprites(content);
    // Only a scene with pixels loads a font. Empty paths mean the build's own files, and when
    // loading fails the interface's default font is left as it was.
    if (content.pixels && content.font) {
        std::string png = content.fontPng.empty() ? RINGSHOT_FONT_PNG : content.fontPng;
        std::string js = content.fontJson.empty() ? RINGSHOT_FONT_JSON : content.fontJson;
        if (const platform::Font* font = platform::loadBakedFont(png, js, engine.assets(), issues))
            engine.ui().setDefaultFont(font);
    }
    if (content.pixels) {
        // Indexing a constant JSON object by a key it lacks is undefined, so the section is tested
        // first.
        if (data.contains("Clips"))
            platform::synthesizeClips(data["Clips"], engine.assets(), issues);
    }
    // Follows the same flag as the synthesis above, so clips are loaded only in a scene for which
    // they were made. It is set before the objects are built.
    b.nodes.setLoadClips(content.pixels);
    b.physics();
    GameObject& cam = b.camera();
    (void)cam;
    Ball& ball = b.ball();
    // Closes the loop between camera and ball: the camera was built first, so it can learn of the
    // ball only now.
    b.out.camera->_ballCs = &ball;
    Trajectory& tr = b.trajectory();
    b.dragCircle(ball.gameObject());
    b.dottedLine();
    GameObject& env = b.environment();
    b.levelDesigner(ball, env, tr);
    // The aiming line gets its colliders once both exist. The right wall stands for the pair, and
    // asking for the base type Collider2D finds its edge collider.
    tr._ballCollider = ball.gameObject().getComponent<platform::CircleCollider2D>();
    tr._wallCollider =
        b.out.walls[1] ? b.out.walls[1]->getComponent<platform::Collider2D>() : nullptr;
    // Comes before gameManeger(), which reads out.dragArea; none of the Builder's own methods sets
    // that pointer.
    buildInterface(b.nodes, b.root, b.out);
    b.gameManeger(ball, tr);
    // Comes last, when the GameScene already holds the game object and everything built before it.
    buildServices(b.nodes, b.root, b.out);
    return b.out;
}

}  // namespace ringshot
