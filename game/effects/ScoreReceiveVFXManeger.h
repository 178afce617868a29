#pragma once
// Makes one score popup per scoring throw.

#include <cstdint>

#include "platform/scene.h"

class ScoreReceiveVFXManeger : public platform::Component {
  public:
    static ScoreReceiveVFXManeger* Instance;
    platform::Template ScoreReceiveVFXTemplate;

    void awake() override;
    void onDestroy() override;
    void ShowNewScoreReceiveVFX(platform::GameObject& target, platform::Color ballColor,
                                int32_t score, int32_t excellentNumber, int32_t jumpNumber);
    // Takes every popup still on screen away at once, its sounds to come with it.
    void ClearAll();
};
