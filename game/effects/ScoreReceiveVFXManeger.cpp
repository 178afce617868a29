/*
 * Creates score popups as children of its own object and can remove them all together. The first
 * instance to awake becomes the shared Instance and gives that up when destroyed.
 */
#include "game/effects/ScoreReceiveVFXManeger.h"

#include "game/effects/ScoreReceiveVFX.h"

ScoreReceiveVFXManeger* ScoreReceiveVFXManeger::Instance = nullptr;

void ScoreReceiveVFXManeger::awake() {
    if (!Instance) Instance = this;
}

void ScoreReceiveVFXManeger::onDestroy() {
    // A second instance going away leaves the registered one in place.
    if (Instance == this) Instance = nullptr;
}

void ScoreReceiveVFXManeger::ShowNewScoreReceiveVFX(platform::GameObject& target,
                                                    platform::Color ballColor, int32_t score,
                                                    int32_t excellentNumber, int32_t jumpNumber) {
    if (!ScoreReceiveVFXTemplate) return;
    // Parenting to this object lets ClearAll find the popup among the children, and the popup look
    // for its canvas here.
    platform::GameObject& popup = scene().instantiate(ScoreReceiveVFXTemplate, &gameObject());
    if (auto* vfx = popup.getComponent<ScoreReceiveVFX>())
        vfx->ShowScoreReceiveVFX(target, ballColor, score, excellentNumber, jumpNumber);
}

void ScoreReceiveVFXManeger::ClearAll() {
    // Children without the popup component are left alone.
    for (platform::GameObject* popup : gameObject().children())
        if (popup->getComponent<ScoreReceiveVFX>()) {
            popup->setActive(false);  // gone before this frame's animations would play it on
            scene().destroy(*popup);
        }
}
