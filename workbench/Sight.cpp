/*
 * Turns two JSON documents into plain structs for the bot: the designer data into `Rules`, and one
 * `state` into a `Sight`. Both readers are tolerant: a missing or mistyped part of the state gives
 * a fallback, and the data goes through the scene's own field tables. The two results meet in the
 * obstacle kinds, whose order gives both the bounce list and each obstacle's `kind`.
 * `readyToThrow()` then judges a `Sight` by its fields alone.
 */
#include "workbench/Sight.h"

#include <algorithm>
#include <cmath>

#include "game/targets/Obstacle.h"
#include "platform/physics.h"
#include "platform/services.h"
#include "scene/DesignerSections.h"

namespace ringshot::bot {

using nlohmann::json;

double length(P2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

namespace {

// A value of the wrong type counts as missing, so a string or null under the key gives the
// fallback instead of an exception.
double num(const json& j, const char* key, double fallback) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

bool flag(const json& j, const char* key) {
    if (!j.is_object()) return false;
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

// Anything but exactly two numbers gives (0, 0), which a caller cannot tell from a real origin.
P2 pair(const json& j) {
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
        return {j[0].get<double>(), j[1].get<double>()};
    return {};
}

// The member, or null: no copies of the state's parts.
const json& sub(const json& j, const char* key) {
    // One shared null that outlives the call, so a reference can be returned for a missing member.
    // `find` is used because `[]` on a const object must not be given an absent key.
    static const json none;
    if (!j.is_object()) return none;
    auto it = j.find(key);
    return it != j.end() ? *it : none;
}

P2 point(const json& j) { return {num(j, "x", 0), num(j, "y", 0)}; }

}  // namespace

Rules readRules(const json& data) {
    // The game has reported what is wrong with the data; here only the values matter.
    platform::DataIssues issues;
    const platform::DataNode root = platform::rootNode(data, issues);
    // Each section starts with its own defaults and the tables then read the data into it, so a
    // key the designer left out keeps the scene's value.
    GameManeger gm;
    readFields(root.child("GameManeger"), kGameManegerFields, gm);
    BallSection ball;
    readFields(root.child("Ball"), kBallFields, ball);
    WallsSection walls;
    readFields(root.child("Walls"), kWallsFields, walls);
    TargetSection target;
    readFields(root.child("Target"), kTargetFields, target);
    const platform::Time engineTime;
    // Gravity, and the time step below, start from the engine's own values.
    PhysicsSection physics{platform::PhysicsWorld::kDefaultGravity};
    readFields(root.child("Physics"), kPhysicsFields, physics);
    ApplicationSection app{"", engineTime.fixedDeltaTime()};
    readFields(root.child("Application"), kApplicationFields, app);
    TrajectorySection preview;
    readFields(root.child("Trajectory"), kTrajectoryFields, preview);

    Rules r;
    r.throwing = gm.throwModel();
    // The mass belongs to the ball's section and must be set after `throwModel()`, whose result
    // replaces the whole struct.
    r.throwing.mass = ball.mass;
    r.ballRadius = ball.radius;
    r.ballGravityScale = ball.gravityScale;
    r.ballDrag = ball.linearDrag;
    r.ballBounce = ball.bounciness;
    r.wallBounce = walls.bounciness;
    r.triggerRadius = target.triggerRadius;
    r.guardRadius = target.guardRadius;
    r.guardThickness = target.guardThickness;
    r.guardGap = target.guardGapDegrees;
    // The fraction is cut off and at least two segments are kept: 24.9 gives 24, and 1 gives 2.
    r.guardSegments = std::max(2, static_cast<int>(target.guardArcSegments));
    r.guardBounce = target.guardBounciness;
    for (const ObstacleKind* kind : obstacleKinds()) {
        // Declared inside the loop so that one kind's bounce does not carry over to a kind without
        // its own. One entry is added for each kind, present in the data or not, so that
        // `ObstacleSight::kind` can index the list.
        ObstacleBounceSection bounce;
        readFields(root.child(kind->section), kObstacleBounceFields, bounce);
        r.obstacleBounce.push_back(bounce.bounciness);
    }
    r.gravity = {physics.gravity.x, physics.gravity.y};
    r.physicsStep = app.fixedTimeStep;
    r.dotsSpacing = preview.dotsSpacing;
    return r;
}

// The scales must have all but reached 1, so a ring still growing at 0.9 is not ready. A selected
// guard of -1 means none. The ball may lie off its station by less than 0.001, which absorbs
// rounding: 0.0005 passes, 0.002 does not.
bool Sight::readyToThrow() const {
    return dragArea && !dragging && !ballSimulated && !ballGliding && !menuUp() &&
           targetScale > 0.999 && stationScale > 0.999 && selectedGuard >= 0 &&
           length(ball - station) < 1e-3;
}

// A part the state lacks leaves the defaults of `Sight`, and those err towards waiting: no drag
// area, scales of 0 and no selected guard all make `readyToThrow()` false.
Sight readSight(const json& s) {
    Sight v;
    v.frame = static_cast<long>(num(s, "frame", 0));
    v.score = static_cast<int>(num(s, "score", 0));
    v.numberLevel = static_cast<int>(num(s, "numberLevel", 0));
    v.dragArea = flag(s, "dragArea");
    v.dragging = flag(s, "dragging");
    // The reference points into `s` or to the shared null, so nothing is copied; the values are
    // taken out before `s` can go away.
    if (const json& b = sub(s, "ball"); b.is_object()) {
        v.ball = point(b);
        v.ballSimulated = flag(b, "simulated");
        v.ballGliding = flag(b, "gliding");
    }
    if (const json& st = sub(s, "station"); st.is_object()) {
        v.station = point(st);
        v.stationScale = num(st, "scale", 0);
    }
    if (const json& t = sub(s, "target"); t.is_object()) {
        v.target = point(t);
        v.targetScale = num(t, "scale", 0);
        v.guards = static_cast<int>(num(t, "guards", 0));
        v.selectedGuard = static_cast<int>(num(t, "selectedGuard", -1));
        v.rotation = num(t, "rotation", 0);
        v.gliding = flag(t, "gliding");
        // The target has one flag for each kind, and any of them set is enough.
        for (const ObstacleKind* kind : obstacleKinds()) v.hasObstacle |= flag(t, kind->name);
        // Without a proper pair of points both glide ends stay at (0, 0), so `gliding` should be
        // asked first.
        if (const json& g = sub(t, "glide"); g.is_array() && g.size() == 2) {
            v.glideA = pair(g[0]);
            v.glideB = pair(g[1]);
        }
    }
    int k = 0;
    for (const ObstacleKind* kind : obstacleKinds()) {
        if (const json& bs = sub(s, kind->listKey); bs.is_array())
            for (const json& b : bs)
                v.obstacles.push_back({point(b), num(b, "width", 0), num(b, "height", 0),
                                       num(b, "angle", 0), kind->round, k});
        // Counted even when the state has no list for this kind: if the first kind is absent, the
        // second is still 1, in step with `obstacleBounce`.
        ++k;
    }
    if (const json& step = sub(s, "step"); step.is_string()) v.step = step;
    v.camera = point(sub(s, "camera"));
    // Just the x of the right wall is kept, since the left one is taken as its mirror.
    if (const json& w = sub(s, "walls"); w.is_object()) v.wallX = pair(sub(w, "right")).x;
    v.screenToWorld = pair(sub(s, "screenToWorldSize"));
    if (const json& d = sub(s, "dots"); d.is_array()) {
        v.dots.reserve(d.size());
        // A malformed dot becomes (0, 0) rather than being dropped, so a dot's index still tells
        // its place along the preview.
        for (const json& p : d) v.dots.push_back(pair(p));
    }
    // With no `ui` in the state, `menuUp()` is false.
    if (const json& ui = sub(s, "ui"); ui.is_object()) {
        v.pauseMenu = flag(ui, "isPauseMenuShowed");
        v.lossMenu = flag(ui, "isLossMenuShowed");
        v.exitDialog = flag(ui, "isExitDialogShowed");
        v.settingMenu = flag(ui, "isSettingMenuShowed");
    }
    return v;
}

}  // namespace ringshot::bot
