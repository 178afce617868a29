/*
 * Sets a bar on the line from a station to its ring, animates it, and hands these steps to the
 * game as plain functions in one record. setUp draws the level's values and stores them on a new
 * instance; room reports the height they take, and place needs them once the ring's centre is
 * known, to position the bar and start it growing. After that update works from flags: it follows
 * the target first, then grows or shrinks, and pulses only when neither is under way. hide raises
 * the flag that ends with update destroying the object.
 */
#include "game/targets/Barrier.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/level/LevelDesigner.h"
#include "game/level/RandomUtils.h"
#include "game/level/Step.h"
#include "game/targets/GrowShrink.h"
#include "game/targets/Target.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprite.h"

using platform::GameObject;
using platform::Vec2;

void Barrier::start() {
    gameObject().setLocalScale({0, 0, 0});
    // The negated test also catches NaN. At speed 0 the show would never leave scale 0, and the
    // pulse, which waits for it, would never run.
    if (!(_speedOfShowAndHide > 0)) _speedOfShowAndHide = 10;
}

void Barrier::update() {
    if (_canMove && _target) SetPosition(_barrierHeight, _stationPos, _target->position().xy());

    const float dt = engine().time().deltaTime();
    platform::GameObject& o = gameObject();
    // The full size is main_scale, so the bar grows to the size drawn for this level. While it
    // grows or shrinks the function returns early, which keeps the pulse from changing the same
    // scale.
    switch (growOrShrink(o, _canShowing, _canHiding, _speedOfShowAndHide, {main_scale, 0}, dt)) {
        case GrowStep::Vanished:
            scene().destroy(o);
            return;
        case GrowStep::Stepped:
            return;
        case GrowStep::None:
            break;
    }
    if (!_canScale) return;
    const Vec2 scale = o.localScale().xy();
    const float step = _scalingSpeed * dt;
    Vec2 s{scale.x + step, scale.y + step};
    o.setLocalScale({s, 0});
    // The scale moves on the diagonal, so the margin of two steps is compared with 1.41 times the
    // gap on one axis. From 0.8 towards 0.6 in steps of 0.02, it turns at 0.62. The exact
    // comparisons below work because _targetScale is a copy of one of the two ends.
    if (Vec2::distance(s, _targetScale) <= std::fabs(2 * step)) {
        // Turn at either end; the scale itself is not snapped.
        if (_targetScale == main_scale) {
            _targetScale = _secondScale;
            if (_scalingSpeed > 0) _scalingSpeed = -_scalingSpeed;
        } else if (_targetScale == _secondScale) {
            _targetScale = main_scale;
            if (_scalingSpeed < 0) _scalingSpeed = -_scalingSpeed;
        }
    }
}

void Barrier::SetPosition(float barrier_height, Vec2 station_pos, Vec2 target_pos) {
    // Similar triangles: with the station at (0, 0), the target at (2, 8) and a height of 4, x is
    // 2 * 4 / 8 = 1. The target must not be level with the station, or this divides by zero.
    _pos.x = (target_pos.x - station_pos.x) * barrier_height / (target_pos.y - station_pos.y) +
             station_pos.x;
    _pos.y = station_pos.y + barrier_height;
    gameObject().setPosition({_pos, 0});
}

void Barrier::SetMove(float barrier_height, Vec2 station_pos, platform::GameObject* target) {
    _barrierHeight = barrier_height;
    // The station's position is copied once, while the target is kept as a pointer and read each
    // frame until StopMove, so it must stay alive that long.
    _stationPos = station_pos;
    _target = target;
    _canMove = true;
}

void Barrier::SetScalingAnimationParameters() {
    // main_scale must already hold the level's size here. The pulse starts from full size, so the
    // first target is the smaller end and the speed is made negative: 0.8 with a value of 0.2
    // swings down towards 0.6.
    _secondScale = main_scale - Vec2{valueOfScaling, valueOfScaling};
    _targetScale = _secondScale;
    if (_scalingSpeed > 0) _scalingSpeed = -_scalingSpeed;
    _canScale = true;
}

Barrier* Barrier::on(const Target& ring) {
    GameObject* o = ring.obstacle(kind);
    return o ? o->getComponent<Barrier>() : nullptr;
}

void Barrier::StopMove() { _canMove = false; }
void Barrier::Show() { _canShowing = true; }
// Only raises a flag: a show in progress finishes first, then the bar shrinks and update destroys
// it.
void Barrier::Hide() { _canHiding = true; }

// ---------------- as an obstacle kind ----------------

namespace {

using Range = platform::DataNode::Range;

// Barrier: the template of the bar a level may put above a ring.
struct BarrierSection {
    platform::Color color;
    int32_t sortingOrder = 12;
    std::string sprite = "barrier";
    float bounciness = 0;
    // Left at 0, this is replaced by the fallback in start(); a scalingSpeed of 0 has no such
    // fallback and leaves the pulse still.
    float speedOfShowAndHide = 0;
    float scalingSpeed = 0;
};
constexpr Field<BarrierSection> kBarrierFields[] = {
    {"color", &BarrierSection::color},
    {"sortingOrder", &BarrierSection::sortingOrder, {}, kSortingOrders},
    {"sprite", &BarrierSection::sprite},
    {"bounciness", &BarrierSection::bounciness, Range{0, 1}},
    {"speedOfShowAndHide", &BarrierSection::speedOfShowAndHide, Range{0.01, 2}},
    {"scalingSpeed", &BarrierSection::scalingSpeed, Range{0.1, 2}},
};

// Its step values are Step's own members: the tests and the validation name them.
constexpr Field<Step> kBarrierStepFields[] = {
    {"probabilityOfBarrierExistence", &Step::probabilityOfBarrierExistence},
    {"minHeightBarrier", &Step::minHeightBarrier, Range{0, 0.5}, kStepNumbers},
    {"maxHeightBarrier", &Step::maxHeightBarrier, Range{0, 0.5}, kStepNumbers},
    {"barrierSizes", &Step::barrierSizes, Range{0.5, 1}, kStepNumbers},
    {"probabilityOfCanScaleBarrier", &Step::probabilityOfCanScaleBarrier},
    {"scalingValue", &Step::scalingValue, Range{0.01, 0.5}, kStepNumbers},
    {"ProbabilityOfCanMoveBarrier", &Step::ProbabilityOfCanMoveBarrier},
};

Barrier* barrierOf(GameObject& o) { return o.getComponent<Barrier>(); }
const Barrier* barrierOf(const GameObject& o) { return o.getComponent<Barrier>(); }

platform::Template makeTemplate(ObstacleBuild& build) {
    BarrierSection v;
    platform::DataNode b = readSection(build, kBarrierFields, v);
    platform::Template t = build.scene().createTemplate("Barrier");
    GameObject& bar = *t.root();
    // The tag is what obstacleKindOf matches, so instances must carry it to be recognised as
    // barriers.
    bar.setTag(Barrier::kind.tag);
    auto& sr = build.addSprite(bar, b, "sprite", v.sprite, v.color, v.sortingOrder);
    // The outline of the drawn bar with a shallow roof: a flat top would let a ball that
    // lands gently rest on it for good, above the station, where no loss is ever seen.
    Vec2 size = sr.sprite ? sr.sprite->size() : Vec2{1.2f, 0.24f};
    // For the fallback size of 1.2 by 0.24, hx is 0.6, hy is 0.12 and the roof rises 0.072,
    // putting its peak at y = 0.192.
    float hx = size.x / 2, hy = size.y / 2, roof = hy * 0.6f;
    auto& edge = bar.addComponent<platform::EdgeCollider2D>();
    // An edge is an open line, so the first corner is repeated at the end to close the outline.
    edge.points = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {0, hy + roof}, {-hx, hy}, {-hx, -hy}};
    edge.friction = 0;
    edge.bounciness = v.bounciness;
    auto& barrier = bar.addComponent<Barrier>();
    barrier._speedOfShowAndHide = v.speedOfShowAndHide;
    barrier._scalingSpeed = v.scalingSpeed;
    return t;
}

void checkStep(const Step& s, const std::string& name, StepFaults& out) {
    // Sizes, heights and the pulse matter only if a barrier can appear. With existence at never,
    // values left in the step earn a warning instead of errors.
    if (s.probabilityOfBarrierExistence != Probability::never) {
        if (s.minHeightBarrier > s.maxHeightBarrier)
            out.error(
                " Error :: size of \"minHeightBarrier\" should not be bigger "
                "\"maxHeightBarrier\" in : " +
                    name + " step! ",
                "minHeightBarrier");
        if (s.barrierSizes.empty()) {
            out.error(" Error ::  Length of \"barrierSizes\" array is 0 in : " + name +
                          " step! , at least one size must be seted",
                      "barrierSizes");
        } else {
            for (size_t j = 0; j < s.barrierSizes.size(); ++j)
                if (s.barrierSizes[j] == 0)
                    out.error(" Error :: size of barrierSizes[" + std::to_string(j) +
                                  "] is 0 in : " + name + " step! ",
                              "barrierSizes[" + std::to_string(j) + "]");
        }
        if (s.probabilityOfCanScaleBarrier != Probability::never && s.scalingValue == 0)
            out.error(
                " Error :: size of \"scaling_value\" should not be 0 in : " + name + "  step!",
                "scalingValue");
    } else if (!s.barrierSizes.empty() || s.probabilityOfCanScaleBarrier != Probability::never ||
               s.ProbabilityOfCanMoveBarrier != Probability::never) {
        out.warning("If you want to exist Barrier in " + name +
                        " step!, you have to set the \"Probability_of_barrier_existence\" status "
                        "other than \"never\".\n\n\nOtherwise, if you want to fix this warning, "
                        "you have to set the value as follows in " +
                        name +
                        " step : \n  set size of \"barrierSizes\" to 0 \n  set "
                        "\"probabilityOfCanScaleBarrier\" to never \n  set "
                        "\"ProbabilityOfCanMoveBarrier\" to never \n\n\n",
                    "probabilityOfBarrierExistence");
    }
}

GameObject* setUp(const ObstacleSetUp& at) {
    const Step& s = at.step;
    platform::Random& random = at.random;
    float barrierSize = 0;
    // The order of the draws is part of the level: existence and size, following, pulsing, then
    // height. Moving, adding or dropping one shifts what the same generator gives to everything
    // drawn later.
    if (!RandomUtils::RandomPick(random, s.probabilityOfBarrierExistence, s.barrierSizes,
                                 barrierSize))
        return nullptr;
    const bool canMove = RandomUtils::RandomProbabilityTrue(random, s.ProbabilityOfCanMoveBarrier);
    float valueOfScale = 0;
    if (RandomUtils::RandomProbabilityTrue(random, s.probabilityOfCanScaleBarrier))
        valueOfScale = s.scalingValue;

    if (!at.prototype || !*at.prototype) {
        at.station.scene().engine().log().error(
            "Target: no barrier template was given; no barrier this level");
        return nullptr;
    }
    // A template is not in the scene, so its drawn size is its sprite times its root's scale.
    GameObject* root = at.prototype->root();
    auto* sr = root->getComponent<platform::SpriteRenderer>();
    // Without a sprite renderer the size falls back to an empty Vec2, and the bar's own height
    // then adds nothing to the sums below.
    Vec2 drawn = sr ? sr->spriteSize() : Vec2{};
    const platform::Vec3 rootScale = root->localScale();
    drawn = {drawn.x * std::fabs(rootScale.x), drawn.y * std::fabs(rootScale.y)};
    const Vec2 size = drawn * barrierSize;
    const float hb = size.y;

    // The step's heights are fractions of the space left over. With freeHeight 9, a bar 0.12 high
    // and a draw of 0.25, b is (9 - 0.12 - 3) * 0.25 = 1.47.
    float b = at.freeHeight - hb - 3;
    b *= random.range(s.minHeightBarrier, s.maxHeightBarrier);

    GameObject& o = at.station.scene().instantiate(*at.prototype);
    if (Barrier* bar = barrierOf(o)) {
        bar->main_scale = bar->main_scale * barrierSize;
        bar->_barrierSize1 = size;
        bar->_spaceOfSetBarrier.y = b;
        // Following and pulsing are only noted here; place switches them on, since both need the
        // ring or the bar in its final state.
        bar->_isBarrierMoveSeted = canMove;
        if (valueOfScale != 0) bar->valueOfScaling = valueOfScale;
        bar->_isBarrierScalingSeted = valueOfScale != 0;
    }
    return &o;
}

float room(const GameObject& o) {
    const Barrier* bar = barrierOf(o);
    // The same sum as h in place, less the station's half height: 1.47 + 0.12 + 1 = 2.59. Change
    // both together, or the ring will leave the wrong space.
    return bar ? bar->_spaceOfSetBarrier.y + bar->_barrierSize1.y + 1 : 0.0f;
}

// On the line from the station to the ring, h above the station: the station's half height,
// a unit, its offset and its own height.
void place(GameObject& o, const ObstaclePlacing& at) {
    Barrier* bar = barrierOf(o);
    if (!bar) return;
    // With a station 1 high, b = 1.47 and a bar 0.12 high, h is 0.5 + 1 + 1.47 + 0.12 = 3.09.
    const float h = at.stationHeight / 2 + 1 + bar->_spaceOfSetBarrier.y + bar->_barrierSize1.y;
    bar->SetPosition(h, at.station, at.centre);
    // A barrier of a ring that stands still never follows.
    if (at.glide && bar->_isBarrierMoveSeted) bar->SetMove(h, at.station, at.glide);
    bar->Show();
    if (bar->_isBarrierScalingSeted) bar->SetScalingAnimationParameters();
}

void hide(GameObject& o) {
    if (Barrier* bar = barrierOf(o)) {
        // Following stops first, so the bar shrinks where it stands and no longer reads the ring's
        // position.
        bar->StopMove();
        bar->Hide();
    }
}

ObstacleShape shape(const GameObject& o) {
    ObstacleShape s;
    s.centre = o.position().xy();
    s.angle = o.rotation();
    auto* sr = o.getComponent<platform::SpriteRenderer>();
    if (!sr) return s;
    const Vec2 size = sr->spriteSize();
    const Vec2 scale = o.lossyScale();
    s.drawn = {size.x * std::fabs(scale.x), size.y * std::fabs(scale.y)};
    // At its full size, even while it grows in or pulses.
    Vec2 full{std::fabs(scale.x), std::fabs(scale.y)};
    // The larger of the present scale and main_scale counts. Halfway through growing, at 0.2 of a
    // final 0.5, a sprite 1.2 wide has a drawn width of 0.24 and a full width of 0.6.
    if (const Barrier* bar = barrierOf(o))
        full = {std::max(full.x, std::fabs(bar->main_scale.x)),
                std::max(full.y, std::fabs(bar->main_scale.y))};
    s.full = {size.x * full.x, size.y * full.y};
    return s;
}

void record(const GameObject& o, ObstacleFacts& out) {
    const Barrier* bar = barrierOf(o);
    out.point("position", o.position().xy());
    // main_scale is recorded, not the live scale, so the entry does not depend on how far the
    // growth or pulse has got.
    out.point("scale", bar ? bar->main_scale : Vec2{});
    out.flag("follows", bar && bar->_isBarrierMoveSeted);
    out.number("pulse", bar ? bar->valueOfScaling : 0);
}

}  // namespace

// Designated initializers must keep the order in which ObstacleKind declares its members.
const ObstacleKind Barrier::kind = {.name = "barrier",
                                    .listKey = "barriers",
                                    .tag = LevelDesigner::BARRIER_TAG,
                                    .section = "Barrier",
                                    .bounceSound = "Collosion with barrier",
                                    .round = false,
                                    .sectionKeys = [] { return keysOf(kBarrierFields); },
                                    .makeTemplate = makeTemplate,
                                    .stepFields = kBarrierStepFields,
                                    .checkStep = checkStep,
                                    .setUp = setUp,
                                    .room = room,
                                    .place = place,
                                    .hide = hide,
                                    .shape = shape,
                                    .record = record};
