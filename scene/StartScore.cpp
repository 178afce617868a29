/*
 * Moves a run ahead by driving the game's own objects: the first target is reset while ld.target
 * still names it, GoToNextLevel advances the level, and the ball and camera are then placed from
 * the station.
 */
#include "scene/StartScore.h"

#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/play/CameraManeger.h"
#include "game/play/GameManeger.h"
#include "game/targets/Target.h"
#include "game/ui/UIManeger.h"

namespace ringshot {

void startAtScore(const GameScene& s, int32_t score) {
    if (score < 1 || !s.levelDesigner || !s.gameManeger || !s.ball) return;
    LevelDesigner& ld = *s.levelDesigner;
    GameManeger& gm = *s.gameManeger;
    // Without a target there is no first level to leave, hence the wait in requestStartScore.
    if (!ld.target) return;
    if (auto* first = ld.target->getComponent<Target>()) first->ResetToFirstState();
    gm._score = score;
    gm._numberLevel = 1;
    if (s.ui) s.ui->SetScoreText(score);
    ld.GoToNextLevel(score);
    if (!ld.station) return;
    // Held over the new station, below the level's barrier, until the opening drops it.
    platform::Vec3 p = ld.station->position();
    s.ball->gameObject().setPosition({p.x, p.y + s.ball->dropHeight(p.xy()), 0});
    s.ball->changeColor();
    if (s.camera) s.camera->SetPositionRelativeToStationPosition(p.xy());
}

void requestStartScore(platform::Engine& engine, const GameScene& scene, int32_t score) {
    if (score < 1) return;
    // Captures a copy of the scene struct, but the objects it points to must still exist when this
    // runs.
    engine.afterNextFrame([scene, score] { startAtScore(scene, score); });
}

}  // namespace ringshot
