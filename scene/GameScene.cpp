/*
 * Turns the designer data into a wired-up scene. buildGameScene runs a Builder's steps in a fixed
 * order: animations, sprites, font and clips first, since objects made afterwards look them up by
 * name, then physics, camera, ball, aim, surroundings and level, and last the interface, game
 * object and services. A step usually reads its section through a field table, creates objects and
 * copies the values into their components. The steps share the GameScene in `out`, where later
 * ones pick up pointers left by earlier ones, so a step moved ahead of its source finds null.
 * Problems are collected while building goes on.
 */
#include "scene/GameScene.h"

#include <algorithm>
#include <cmath>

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
#include "game/targets/DottedLine.h"
#include "game/targets/GuardArc.h"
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
#include "scene/DesignerSections.h"
#include "scene/NodeBuilder.h"

#ifndef RINGSHOT_FONT_PNG
#define RINGSHOT_FONT_PNG "content/font-main.png"
#define RINGSHOT_FONT_JSON "content/font-main.json"
#endif

namespace ringshot {

using nlohmann::json;
using platform::Color;
using platform::DataIssues;
using platform::DataNode;
using platform::Engine;
using platform::GameObject;
using platform::Vec2;
using platform::Vec3;

namespace {

// Lives for one buildGameScene call; the objects it makes belong to the scene and outlast it.
struct Builder {
    Engine& engine;
    platform::Scene& scene;
    DataNode root;
    NodeBuilder nodes;
    GameScene out;
    std::map<std::string, std::map<std::string, std::string>> words;

    Builder(Engine& e, const json& data, DataIssues& issues)
        : engine(e), scene(e.scene()), root(platform::rootNode(data, issues)), nodes(e, issues) {}

    DataIssues& issues() { return root.issues(); }
    // The outcome of the type check is not passed on: the caller gets the node back either way
    // and, where it matters, has to ask isObject() itself, as sprites() does.
    DataNode section(std::string_view name) {
        DataNode n = root.child(name);
        n.expectObject();
        return n;
    }
    // A section read through its table.
    template <class S, size_t N>
    DataNode section(std::string_view name, const Field<S> (&table)[N], S& values) {
        // `values` is read into in place, so whatever the caller put there beforehand is the
        // starting point. physics() uses this to offer the engine's current settings.
        DataNode n = section(name);
        readFields(n, table, values);
        return n;
    }

    // `key` names the sprite's key in `n`, for the message when no sprite has that name.
    platform::SpriteRenderer& addSprite(GameObject& o, const DataNode& n, std::string_view key,
                                        const std::string& name, Color color, int order) {
        auto& r = o.addComponent<platform::SpriteRenderer>();
        r.sprite = nodes.sprite(name, n.path() + "." + std::string(key));
        r.color = color;
        r.sortingOrder = order;
        return r;
    }

    void sprites(const SceneContent& content) {
        DataNode s = section("Sprites");
        if (!s.isObject()) return;
        platform::RasterOptions o;
        o.resolutionScale = content.spriteResolution;
        if (content.pixels) {
            platform::rasterizeSprites(*s.json(), engine.assets(), issues(), "Sprites", o);
            return;
        }
        // Without pixels the recipes are read and placed all the same, so a run that draws
        // nothing refuses what a screen refuses; only the drawing is left out.
        std::vector<platform::sprite_recipe::Recipe> recipes;
        // The temporary atlas is built for what its constructor does with the assets and issues
        // and is dropped at once. The recipes are moved into it, and it is skipped when reading
        // them failed.
        if (platform::readSpriteRecipes(*s.json(), issues(), "Sprites", recipes))
            platform::SpriteAtlas(std::move(recipes), engine.assets(), issues(), o);
    }

    GameObject& camera() {
        auto& o = scene.createObject("Main Camera");
        o.setTag("MainCamera");
        o.setLocalPosition({0, 0, -10});
        section("Camera", kCameraFields, o.addComponent<platform::Camera>());
        auto& cm = o.addComponent<CameraManeger>();
        section("CameraManeger", kCameraManegerFields, cm);
        out.camera = &cm;
        return o;
    }

    void physics() {
        PhysicsSection p{engine.physics().gravity()};
        section("Physics", kPhysicsFields, p);
        engine.physics().setGravity(p.gravity);
        root.allowKeys(sectionNames());
        // Starts from the identifier and time step the engine already has; both are then written
        // back, so after this step the engine holds the values the section ended up with.
        ApplicationSection a{engine.applicationIdentifier(), engine.time().fixedDeltaTime()};
        section("Application", kApplicationFields, a);
        engine.setApplicationIdentifier(a.identifier);
        engine.time().setFixedDeltaTime(a.fixedTimeStep);
    }

    Ball& ball() {
        BallSection v;
        DataNode b = section("Ball", kBallFields, v);
        auto& o = scene.createObject("Ball");
        addSprite(o, b, "sprite", v.sprite, Color{}, v.sortingOrder);
        auto& rb = o.addComponent<platform::RigidBody2D>();
        rb.mass = v.mass;
        rb.gravityScale = v.gravityScale;
        rb.linearDrag = v.linearDrag;
        auto& col = o.addComponent<platform::CircleCollider2D>();
        col.radius = v.radius;
        col.bounciness = v.bounciness;
        col.friction = v.friction;
        auto& anim = o.addComponent<platform::Animator>();
        nodes.controller(anim, "Ball", b.path());

        // The trail: continuous world-space particles in the ball's colour.
        auto& trailObj = scene.createObject("Trail", &o);
        auto& trail = trailObj.addComponent<platform::ParticleSystem>();
        DataNode t = b.child("trail");
        t.expectObject();
        TrailSection tv;
        readFields(t, kTrailFields, tv);
        // One step under the ball's own order, so the trail is drawn behind it: a ball at 5 gives
        // a trail at 4.
        nodes.trail(trail, tv, v.sortingOrder - 1);

        auto& ball = o.addComponent<Ball>();
        ball._speedOfMoveToTarget = v.speedOfMoveToTarget;
        ball.ballTrailer = &trail;
        ball._vFXOfBallCollisionWithWallTemplate = wallMarkerTemplate();
        out.ball = &ball;
        return ball;
    }

    platform::Template wallMarkerTemplate() {
        WallMarkerSection v;
        DataNode m = section("CollitionWithWall", kWallMarkerFields, v);
        platform::Template t = scene.createTemplate("Wall marker");
        addSprite(*t.root(), m, "sprite", v.sprite, v.color, v.sortingOrder);
        auto& anim = t.root()->addComponent<platform::Animator>();
        nodes.controller(anim, "WallMarker", m.path());
        t.root()->addComponent<CollitionWithWall>();
        return t;
    }

    Trajectory& trajectory() {
        TrajectorySection v;
        DataNode d = section("Trajectory", kTrajectoryFields, v);
        auto& o = scene.createObject("Trajectory");
        auto& dots = scene.createObject("Dots", &o);
        auto& tr = o.addComponent<Trajectory>();
        tr._dotsParent = &dots;
        tr._dotsNumber = v.dotsNumber;
        tr._dotsSpacing = v.dotsSpacing;
        tr._deltaScaleForNextDots = v.deltaScaleForNextDots;
        tr._dotsColor = v.dotsColor;
        tr._dotTemplate = scene.createTemplate("Dot");
        addSprite(*tr._dotTemplate.root(), d, "dotSprite", v.dotSprite, tr._dotsColor,
                  v.sortingOrder);
        // A warning rather than an error, so the scene can still be run. With a step of 0.125, 8
        // dots reach 1 and are reported, while 7 give 0.875 and pass.
        if (tr._dotsNumber * tr._deltaScaleForNextDots >= 1)
            issues().warning(d.path() + ".deltaScaleForNextDots",
                             "dotsNumber x deltaScaleForNextDots reaches 1: the last dots vanish");
        out.trajectory = &tr;
        return tr;
    }

    void dragCircle(GameObject& ballObj) {
        DragCircleSection v;
        DataNode d = section("CircleDragingEfect", kDragCircleFields, v);
        auto& o = scene.createObject("Drag circle");
        auto& r = addSprite(o, d, "sprite", v.sprite, Color{}, v.sortingOrder);
        // A width of exactly 0.5 is refused too. A null sprite is passed over here because
        // addSprite has already handed the key's path to the lookup for its own message.
        if (r.sprite && r.sprite->size().x <= 0.5f)
            issues().error(d.path() + ".sprite", "the circle sprite must be wider than 0.5 units");
        auto& c = o.addComponent<CircleDragingEfect>();
        c._ball = &ballObj;
        c._maxAlpha = v.maxAlpha;
        c._minAlpha = v.minAlpha;
        out.dragCircle = &c;
    }

    void dottedLine() {
        DottedLineSection v;
        DataNode d = section("DottedLine", kDottedLineFields, v);
        auto& o = scene.createObject("Dotted line");
        auto& dl = o.addComponent<DottedLine>();
        dl._size = v.size;
        dl._distance = v.distance;
        dl._color = v.color;
        dl._sortingOrder = v.sortingOrder;
        dl._dotSprite = nodes.sprite(v.dotSprite, d.path() + ".dotSprite");
        out.dottedLine = &dl;
    }

    GameObject& environment() {
        // The camera has to be built first: its orthographic size sets the start height, for
        // instance 2 - 5 / 2 = -0.5 for a size of 5. With no camera the object keeps the position
        // it was created with.
        auto& env = scene.createObject("Environment");
        // Level with the first station from the start: the level designer gives the walls and
        // the catcher their world places while the surroundings stand here and then moves the
        // surroundings to the station, which would carry them off by any other start height.
        if (out.camera)
            if (auto* cam = out.camera->gameObject().getComponent<platform::Camera>())
                env.setPosition({0, 2 - cam->orthographicSize / 2, 0});
        EnvironmentSection e;
        DataNode en = section("Environment", kEnvironmentFields, e);
        auto& backdrop = scene.createObject("Backdrop", &env);
        backdrop.setLocalPosition(e.backdropOffset);
        addSprite(backdrop, en, "backdrop", e.backdrop, e.backdropColor, -100);

        WallsSection w;
        DataNode wn = section("Walls", kWallsFields, w);
        // The level designer's tags double as object names, and the index is fixed: 0 is the left
        // wall, 1 the right, as levelDesigner() and buildGameScene rely on.
        const char* names[2] = {LevelDesigner::WALL_L_TAG, LevelDesigner::WALL_R_TAG};
        for (int i = 0; i < 2; ++i) {
            auto& wall = scene.createObject(names[i], &env);
            wall.setTag(names[i]);
            auto& edge = wall.addComponent<platform::EdgeCollider2D>();
            edge.points = {{0, -w.halfLength}, {0, w.halfLength}};
            edge.bounciness = w.bounciness;
            edge.friction = 0;
            addSprite(wall, wn, "sprite", w.sprite, w.color, 1);
            out.walls[i] = &wall;
        }

        CatcherSection c;
        section("Catcher", kCatcherFields, c);
        auto& catcher = scene.createObject("Catcher", &env);
        catcher.setTag(LevelDesigner::PAUSEDER_BALL_TAG);
        auto& box = catcher.addComponent<platform::BoxCollider2D>();
        box.size = {1, c.height};
        box.setTrigger(true);
        out.catcher = &catcher;
        out.environment = &env;
        return env;
    }

    // The ring: a sprite, a circular trigger area and three inactive rotators of guards.
    platform::Template ringTemplate() {
        TargetSection v;
        DataNode t = section("Target", kTargetFields, v);
        platform::Template ring = scene.createTemplate("Ring");
        GameObject& ringRoot = *ring.root();
        const int order = v.sortingOrder;
        addSprite(ringRoot, t, "ringSprite", v.ringSprite, v.ringColor, order);
        auto& trigger = ringRoot.addComponent<platform::CircleCollider2D>();
        trigger.radius = v.triggerRadius;
        trigger.setTrigger(true);
        // The guards' outer edge lies at the radius plus half the thickness: 1 and 0.25 put it at
        // 1.125, and a trigger radius of 1.125 or more then gets the warning below.
        const float guardRadius = v.guardRadius, thickness = v.guardThickness,
                    gap = v.guardGapDegrees, bounce = v.guardBounciness;
        // At least two segments, whatever the data says: 0 or a negative number becomes 2.
        const int32_t segments = std::max(v.guardArcSegments, 2);
        // A catch area past the guards' outer edge takes a ball that only touched a closed guard.
        if (v.triggerRadius >= guardRadius + thickness / 2)
            issues().warning(t.path() + ".triggerRadius",
                             "reaches the guards' outer edge (guardRadius + guardThickness / 2): a "
                             "ball touching a closed guard from outside counts as in");

        auto& target = ringRoot.addComponent<Target>();
        target._showAndHideAnimationSpeed = v.showAndHideAnimationSpeed;
        // These arrays run in step: 2, 3 and 4 guards belong to the turns of 180, 120 and 90
        // degrees in the names, which is 360 / n. A change to one of them needs the same change in
        // the others and in the assignments after the loop.
        GameObject* rotators[3] = {};
        const int counts[3] = {2, 3, 4};
        const char* names[3] = {"Rotator180", "Rotator120", "Rotator90"};
        for (int r = 0; r < 3; ++r) {
            int n = counts[r];
            auto& rot = scene.createObject(names[r], &ringRoot);
            // All three start switched off, so a ring copied from the template has no working
            // guards until a rotator is made active.
            rot.setActive(false);
            rot.addComponent<Rotator>();
            nodes.controller(rot.addComponent<platform::Animator>(), "Rotator", t.path());
            float span = 360.0f / n;
            for (int k = 0; k < n; ++k) {
                auto& g = scene.createObject("Guard " + std::to_string(k), &rot);
                g.setTag(LevelDesigner::GUARD_TAG);
                // Guards are spread evenly around the ring: with n = 3 the span is 120, giving 0,
                // 120 and 240 degrees.
                g.setLocalRotation(span * k);
                auto& sr = g.addComponent<platform::SpriteRenderer>();
                // The sprite names are put together here, so the data has to hold guard2, guard3
                // and guard4. No key in the section names them, hence the bare section path.
                sr.sprite = nodes.sprite("guard" + std::to_string(n), t.path());
                sr.sortingOrder = order + 1;
                // The arc's points are the same for all guards of a rotator, as guardArc gets
                // their number and not their index; the local rotation set above carries them into
                // place.
                auto& edge = g.addComponent<platform::EdgeCollider2D>();
                edge.bounciness = bounce;
                edge.friction = 0;
                edge.edgeRadius = thickness / 2;  // the ball bounces off the arc's drawn edge
                // On the first level (rotator at 30 degrees) the open guard, child 1, faces the
                // start station.
                edge.points = guardArc(n, guardRadius, gap, segments);
                nodes.controller(g.addComponent<platform::Animator>(), "Guard", t.path());
            }
            rotators[r] = &rot;
        }
        target._rotator180 = rotators[0];
        target._rotator120 = rotators[1];
        target._rotator90 = rotators[2];
        for (const ObstacleKind* kind : obstacleKinds())
            if (kind->makeTemplate) {
                // KindBuild lives for one turn of the loop, so makeTemplate must not keep a
                // reference to it. Kinds without a makeTemplate are left out and get no template.
                KindBuild build{*this, kind->section};
                target.setObstacleTemplate(*kind, kind->makeTemplate(build));
            }
        return ring;
    }

    // What a kind's template is made with: its section and the builder's sprites.
    struct KindBuild final : ObstacleBuild {
        Builder& b;
        std::string_view name;
        KindBuild(Builder& builder, std::string_view section) : b(builder), name(section) {}
        DataNode section() override { return b.section(name); }
        platform::Scene& scene() override { return b.scene; }
        platform::SpriteRenderer& addSprite(GameObject& o, const DataNode& n, std::string_view key,
                                            const std::string& sprite, Color color,
                                            int order) override {
            return b.addSprite(o, n, key, sprite, color, order);
        }
    };

    // Needs environment() to have run: the walls and the catcher are taken from `out`, where they
    // are null before that. The ring template is made inside this step, so the Target section and
    // the obstacle kinds' sections are read here.
    LevelDesigner& levelDesigner(Ball& ball, GameObject& env, Trajectory& tr) {
        LevelDesignerSection v;
        DataNode d = section("LevelDesigner", kLevelDesignerFields, v);
        auto& parent = scene.createObject("Targets");
        platform::Template ring = ringTemplate();
        auto& o = scene.createObject("Level");
        auto& ld = o.addComponent<LevelDesigner>();
        ld._gameObjectsColor = std::move(v.gameObjectsColor);
        readSteps(d, ld._steps);
        ld._ballCs = &ball;
        ld._environment = &env;
        ld._wall_L = out.walls[0];
        ld._wall_R = out.walls[1];
        ld._ballPauseder = out.catcher;
        ld.targetTemplate = ring;
        ld.targetParent = &parent;
        ld._trajectoryCs = &tr;
        out.levelDesigner = &ld;
        return ld;
    }

    // Comes after buildInterface, which sets out.dragArea, and after dragCircle(). Run earlier, it
    // would leave those pointers null and the pointer area without a target.
    GameManeger& gameManeger(Ball& ball, Trajectory& tr) {
        auto& o = scene.createObject("Game");
        auto& gm = o.addComponent<GameManeger>();
        DataNode g = section("GameManeger", kGameManegerFields, gm);
        // Written as a negated comparison, so equal values fail as well, and so does a NaN: 3 and
        // 3 is an error, 3 and 0.5 passes.
        if (!(gm._maxDistance > gm._minDistance))
            issues().error(g.path() + ".maxDistance", "must be greater than minDistance");
        gm._ballCs = &ball;
        gm._trajectory = &tr;
        gm._circledragingEfectCs = out.dragCircle;
        gm._dragBtn = out.dragArea;
        // Points the area at the object that carries GameManeger. Without a drag area, or a
        // PointerArea on it, nothing is hooked up.
        if (out.dragArea)
            if (auto* area = out.dragArea->getComponent<platform::PointerArea>()) area->target = &o;
        out.gameManeger = &gm;
        return gm;
    }
};

}  // namespace

GameScene buildGameScene(Engine& engine, const json& data, const json& animations,
                         DataIssues& issues, const SceneContent& content) {
    Builder b(engine, data, issues);
    b.nodes.loadAnimations(animations);
    b.sprites(content);
    if (content.pixels && content.font) {
        std::string png = content.fontPng.empty() ? RINGSHOT_FONT_PNG : content.fontPng;
        std::string js = content.fontJson.empty() ? RINGSHOT_FONT_JSON : content.fontJson;
        if (const platform::Font* font = platform::loadBakedFont(png, js, engine.assets(), issues))
            engine.ui().setDefaultFont(font);
    }
    if (content.pixels) {
        if (data.contains("Clips"))
            platform::synthesizeClips(data["Clips"], engine.assets(), issues);
        b.nodes.setLoadClips(true);
    } else {
        // As the sprites: checked as they are made, no samples.
        std::vector<std::string> made;
        if (data.contains("Clips")) platform::checkClips(data["Clips"], issues, made);
        // checkClips fills `made`, and the node builder gets it as a set in place of loaded clips,
        // so sound entries can still be checked against it.
        b.nodes.setCheckedClips({made.begin(), made.end()});
    }
    b.physics();
    GameObject& cam = b.camera();
    (void)cam;
    Ball& ball = b.ball();
    // Set here because the camera is built first: the ball doesn't exist yet in camera(), and
    // environment() later needs the camera's size.
    b.out.camera->_ballCs = &ball;
    Trajectory& tr = b.trajectory();
    b.dragCircle(ball.gameObject());
    b.dottedLine();
    GameObject& env = b.environment();
    b.levelDesigner(ball, env, tr);
    // These colliders can't both be set in trajectory(), which runs before the walls exist. The
    // right wall alone is passed on.
    tr._ballCollider = ball.gameObject().getComponent<platform::CircleCollider2D>();
    tr._wallCollider =
        b.out.walls[1] ? b.out.walls[1]->getComponent<platform::Collider2D>() : nullptr;
    // The words have to be read before buildInterface and buildServices, since both fetch texts
    // with nodes.word(). `b.words` is a member of the builder and so is still there while they
    // run.
    b.out.language = readWords(b.root, content.languages, b.words, b.nodes);
    buildInterface(b.nodes, b.root, b.out);
    b.gameManeger(ball, tr);
    buildServices(b.nodes, b.root, b.out);
    buildColourSymbols(b.nodes, b.root, b.out);
    return b.out;
}

}  // namespace ringshot
