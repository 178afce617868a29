/*
 * Takes a snapshot of the running game as one JSON object, for printing and for checks by a
 * program. gameState goes through the scene's parts in turn and calls the helpers above it for
 * rings, obstacles and reachable buttons. A part the scene lacks, such as the ball or the camera,
 * leaves its section out, while null mostly marks something that is known but has nothing to show.
 * Positions, sizes and angles are rounded to four decimals. The settings and ads sections are
 * filled in two steps, so the order of those steps matters.
 */
#include "scene/headless/GameState.h"

#include <cmath>
#include <set>
#include <string>

#include "game/ads/AdsManeger.h"
#include "game/aim/Trajectory.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/board/DailyBoard.h"
#include "game/daily/DailyRun.h"
#include "game/effects/ColourSymbols.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/CameraManeger.h"
#include "game/play/GameManeger.h"
#include "game/targets/Obstacle.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "game/ui/HelpHint.h"
#include "game/ui/UIManeger.h"
#include "platform/ads.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace ringshot {

using nlohmann::json;
using platform::GameObject;

namespace {

// Rounded so that printed states are stable and short.
double r4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Degrees in [0, 360): the rotator's own angle grows for as long as it turns.
double turn(double degrees) {
    // fmod keeps the sign, so -90 stays -90 here and becomes 270 below, while 725 becomes 5.
    // Rounding comes before the range checks because it can itself reach the limit: 359.99996
    // rounds to 360.
    double a = r4(std::fmod(degrees, 360.0));
    if (a <= 0) a += 360;  // -0 as well
    // Brings back to 0 both a rounded 360 and the zero that the line above raised to 360.
    return a >= 360 ? 0.0 : a;
}

json xy(platform::Vec2 v) { return json::array({r4(v.x), r4(v.y)}); }

// A missing ring gives null, so its key stays in the state. With detailed set, the guards, glide
// and obstacle flags are added; a ring without a Target then reports no guards, selection -1 and
// no glide.
json ring(GameObject* o, bool detailed) {
    if (!o) return nullptr;
    json j = {{"x", r4(o->position().x)},
              {"y", r4(o->position().y)},
              {"tag", o->tag()},
              {"scale", r4(o->localScale().x)}};
    if (!detailed) return j;
    auto* t = o->getComponent<Target>();
    GameObject* rot = t ? t->activeRotator : nullptr;
    int guards = 0, selected = -1;
    // Guards are counted only while the rotator is active in the hierarchy. The rotation below is
    // still given for an inactive one, so a rotation other than 0 does not mean there are guards.
    if (rot && rot->activeInHierarchy()) {
        guards = rot->childCount();
        // Stays at -1 when the rotator has no selected guard among its children.
        if (auto* r = rot->getComponent<Rotator>())
            for (int i = 0; i < rot->childCount(); ++i)
                if (rot->child(i) == r->selectedGuard) selected = i;
    }
    j["guards"] = guards;
    j["rotation"] = rot ? turn(rot->localRotation()) : 0.0;
    j["selectedGuard"] = selected;
    j["gliding"] = t && t->_canMove;
    // Whether the level has an obstacle of each kind ("barrier").
    for (const ObstacleKind* kind : obstacleKinds()) j[kind->name] = t && t->obstacle(*kind);
    // The dotted path a player sees: the two ends of the glide.
    j["glide"] =
        t && t->_canMove ? json::array({xy(t->_firstPoint), xy(t->_scendPoint)}) : json(nullptr);
    return j;
}

// Every obstacle standing in the scene (one may still be shrinking while the next grows), as
// drawn: its centre, its size and its angle; in a list for each kind ("barriers").
void obstacles(platform::Scene& scene, json& j) {
    // Each list is created first, so a kind with nothing standing shows as an empty list rather
    // than a missing key.
    for (const ObstacleKind* kind : obstacleKinds()) j[kind->listKey] = json::array();
    forEachObstacle(scene, [&](const GameObject& o, const ObstacleKind& kind) {
        // Size and angle come from the kind, the centre from the object itself. The angle is
        // rounded but not wrapped into one turn as a ring's rotation is.
        const ObstacleShape s = kind.shape(o);
        j[kind.listKey].push_back({{"x", r4(o.position().x)},
                                   {"y", r4(o.position().y)},
                                   {"width", r4(s.drawn.x)},
                                   {"height", r4(s.drawn.y)},
                                   {"angle", r4(s.angle)}});
    });
}

// Gathers handler names from o and everything below it. A destroyed object ends its branch, but an
// inactive one does not: whether a button can be tapped is left to findReachableButton. Buttons
// that share a handler give one name.
void handlers(const GameObject* o, std::set<std::string>& out) {
    if (o->isDestroyed()) return;
    if (auto* b = o->getComponent<platform::Button>(); b && !b->onClick.handler.empty())
        out.insert(b->onClick.handler);
    for (int i = 0; i < o->childCount(); ++i) handlers(o->child(i), out);
}

// The handlers of the buttons a tap would reach now, by name.
json reachableButtons(platform::Engine& engine) {
    // The names are collected first and each is then asked about once. The set keeps them sorted,
    // so the list does not depend on the order of objects in the scene.
    std::set<std::string> all;
    for (const GameObject* o : engine.scene().roots()) handlers(o, all);
    json list = json::array();
    for (const std::string& h : all)
        if (engine.ui().findReachableButton(h)) list.push_back(h);
    return list;
}

// A missing label gives null, which keeps it apart from a label whose text is empty.
json text(const platform::Text* t) { return t ? json(t->text()) : json(nullptr); }

}  // namespace

// network may be null, which leaves "onScreen" out. buttons adds the list of reachable buttons, at
// the cost of walking the whole object tree.
json gameState(const GameScene& s, platform::Engine& engine,
               const platform::SimulatedAdNetwork* network, bool buttons) {
    json j;
    j["frame"] = engine.time().frameCount();
    j["time"] = r4(engine.time().time());
    j["timeScale"] = engine.time().timeScale();
    j["language"] = s.language;
    if (GameManeger* gm = s.gameManeger) {
        j["score"] = gm->_score;
        j["bestScore"] = gm->_bestScore;
        j["numberLevel"] = gm->_numberLevel;
        j["dragging"] = gm->isDraging;
        // False both when the drag area is switched off and when there is none.
        j["dragArea"] = gm->_dragBtn && gm->_dragBtn->activeSelf();
    }
    if (Ball* b = s.ball) {
        platform::Vec3 p = b->gameObject().position();
        // "simulated" is true only for a ball that has a body and whose body is not kinematic; a
        // ball without one reports false.
        j["ball"] = {{"x", r4(p.x)},
                     {"y", r4(p.y)},
                     {"simulated", b->_rb && !b->_rb->isKinematic()},
                     {"color", platform::formatColor(b->color())},
                     {"E", b->_excellentNumberShootHistory},
                     {"J", b->_jumpShootHistory},
                     {"gliding", b->canMoveToTarget}};
    }
    if (LevelDesigner* ld = s.levelDesigner) {
        // Only the target is described in detail; the station and the next ring give just their
        // place, tag and scale.
        j["station"] = ring(ld->station, false);
        j["target"] = ring(ld->target, true);
        j["nextTarget"] = ring(ld->_nextTarget, false);
        // Searches the whole scene, not only the current target, yet the lists appear only when
        // there is a level designer.
        obstacles(engine.scene(), j);
        // Null while no step of the pattern has been chosen.
        j["step"] = ld->_stepOfPattern ? json(ld->_stepOfPattern->name) : json(nullptr);
        j["screenToWorldSize"] = xy(ld->screenToWorldSize);
        j["firstPositionOfStation"] = xy(ld->firstPositionOfStation);
        j["firstPositionOfTarget"] = xy(ld->firstPositionOfTarget);
    }
    if (Trajectory* t = s.trajectory) {
        json dots = json::array();
        // The dots keep the order of the trajectory's own list, whether or not they are visible.
        for (const GameObject* d : t->_dotsList) dots.push_back(xy(d->position().xy()));
        j["dots"] = std::move(dots);
    }
    if (s.camera) {
        platform::Vec3 c = s.camera->gameObject().position();
        j["camera"] = {{"x", r4(c.x)}, {"y", r4(c.y)}, {"following", s.camera->_canFollowBall}};
    }
    // Both walls are needed; with one missing the whole section is left out.
    if (s.walls[0] && s.walls[1])
        j["walls"] = {{"left", xy(s.walls[0]->position())}, {"right", xy(s.walls[1]->position())}};
    if (s.catcher)
        j["catcher"] = {{"x", r4(s.catcher->position().x)},
                        {"y", r4(s.catcher->position().y)},
                        {"scaleX", r4(s.catcher->localScale().x)}};
    // "startBest" and the card's "daily" are null unless the object that holds them is active, so
    // old text in a hidden label is not taken for current. The card's "score" and "best" are
    // copied without such a test, so read them together with "isLossMenuShowed".
    if (UIManeger* ui = s.ui)
        j["ui"] = {{"isStartMenuShowed", ui->isStartMenuShowed},
                   {"isSettingMenuShowed", ui->_isSettingMenuShowed},
                   {"isPauseMenuShowed", ui->_isPauseMenuShowed},
                   {"isLossMenuShowed", ui->_isLossMenuShowed},
                   {"isExitDialogShowed", ui->_isExitDialogShowed},
                   {"isAboutMenuShowed", ui->_isAboutMenuShowed},
                   {"countdown", ui->_canStartTimerOfContinueWithAds},
                   // What the start screen and the loss menu say of the best score.
                   {"startBest", ui->_startMenuBest && ui->_startMenuBest->activeSelf() &&
                                         ui->_startMenuBestScoreTxt
                                     ? json(ui->_startMenuBestScoreTxt->text())
                                     : json(nullptr)},
                   {"newBest", ui->_lossMenuNewBest && ui->_lossMenuNewBest->activeSelf()},
                   // The loss menu's card as written: score, best, and a daily run's line.
                   {"card",
                    {{"score", text(ui->_lossMenuScoreTxt)},
                     {"best", text(ui->_lossMenuBestScoreTxt)},
                     {"daily", s.daily && s.daily->_lossPanel && s.daily->_lossPanel->activeSelf()
                                   ? text(s.daily->_streakTxt)
                                   : json(nullptr)}}}};
    // The start screen's hint: the gesture its hand shows, while it shows one.
    j["hint"] = nullptr;
    // Each condition must hold for the null set above to be replaced: a hint object, active in the
    // hierarchy, with a HelpHint that has a gesture at the moment.
    if (UIManeger* ui = s.ui)
        if (GameObject* h = ui->_HelpEfect; h && h->activeInHierarchy())
            if (auto* hint = h->getComponent<HelpHint>(); hint && hint->hasGesture)
                j["hint"] = {{"from", xy(hint->from)}, {"to", xy(hint->to)}};
    if (AudioAndVibrationManeger* a = s.audio)
        j["settings"] = {{"soundMute", a->_soundMute},
                         {"musicMute", a->_musicMute},
                         {"vibrationMute", a->_vibrationMute}};
    // Has to follow the assignment above, which replaces the whole settings object and would drop
    // this key. Without an audio manager the lookup creates the section, holding this key alone.
    // The value comes from a global instance, not from the scene passed in.
    if (ColourSymbols::instance) j["settings"]["colourSymbols"] = ColourSymbols::instance->_shown;
    // The date is null outside a daily run, while the best score and streak are given either way.
    // An empty notice or confirmation is written as null.
    if (const DailyRun* d = s.daily)
        j["daily"] = {
            {"active", d->active},
            {"date", d->active ? json(daily::formatDate(d->date)) : json(nullptr)},
            {"best", d->best},
            {"streak", d->streak},
            {"notice", d->noticeShown().empty() ? json(nullptr) : json(d->noticeShown())},
            {"confirmation", d->confirmation().empty() ? json(nullptr) : json(d->confirmation())}};
    if (AdsManeger* ads = s.ads)
        j["ads"] = {
            {"isInterstitialAdsLoaded", ads->isInterstitialAdsLoaded},
            {"isRewardAdLoaded", ads->isRewardAdLoaded},
            {"isNativeLoaded", ads->isNativeLoaded},
            {"numberOfCanShowRewardAdAfterEveryLoss", ads->numberOfCanShowRewardAdAfterEveryLoss}};
    // Also has to come after the ads section is assigned. Null says that no ad is on screen; a
    // missing key says that no network was passed.
    if (network) {
        auto shown = network->shownFormat();
        j["ads"]["onScreen"] = shown ? json(platform::adFormatName(*shown)) : json(nullptr);
    }
    if (buttons) j["buttons"] = reachableButtons(engine);
    // The section exists only while the board is shown, so its absence does not mean that the
    // queue is empty.
    if (const DailyBoard* b = s.board; b && b->shown()) {
        nlohmann::json rows = nlohmann::json::array();
        // Empty rows are dropped, so a place in this list is not the row's number: with rows 0 and
        // 2 filled, row 2 comes second.
        for (int i = 0; i < DailyBoard::kRows; ++i)
            if (std::string r = b->shownRow(i); !r.empty()) rows.push_back(r);
        j["board"] = {{"post", b->postStatus()},
                      {"list", b->panelOpen()},
                      {"askingName", b->askingName()},
                      {"status", b->panelStatus()},
                      {"rows", rows},
                      {"queued", b->queue().posts().size()}};
    }
    return j;
}

}  // namespace ringshot
