#include "scene/DesignerSections.h"

bool readValue(const platform::DataNode& n, std::string_view key, Probability& out) {
    int32_t v = static_cast<int32_t>(out);
    if (!n.readEnum(key, v,
                    {{"never", 0}, {"few", 25}, {"medium", 50}, {"mostly", 75}, {"always", 100}}))
        return false;
    out = static_cast<Probability>(v);
    return true;
}

bool readValue(const platform::DataNode& n, std::string_view key, AudioType& out) {
    int32_t v = static_cast<int32_t>(out);
    if (!n.readEnum(key, v, {{"Music", 0}, {"Sound", 1}})) return false;
    out = static_cast<AudioType>(v);
    return true;
}

namespace ringshot {

namespace {
template <class S, size_t N>
SectionKeys keys(std::string_view section, const Field<S> (&table)[N]) {
    return {section, keysOf({std::span<const Field<S>>(table)})};
}
}  // namespace

std::vector<SectionKeys> designerTables() {
    return {keys("Application", kApplicationFields),
            keys("Physics", kPhysicsFields),
            keys("Camera", kCameraFields),
            keys("CameraManeger", kCameraManegerFields),
            keys("Sprites.*", kSpriteFields),
            keys("Ball", kBallFields),
            keys("Ball.trail", kTrailFields),
            keys("CollitionWithWall", kWallMarkerFields),
            keys("Trajectory", kTrajectoryFields),
            keys("CircleDragingEfect", kDragCircleFields),
            keys("DottedLine", kDottedLineFields),
            keys("Environment", kEnvironmentFields),
            keys("Walls", kWallsFields),
            keys("Catcher", kCatcherFields),
            keys("Target", kTargetFields),
            keys("Barrier", kBarrierFields),
            keys("LevelDesigner", kLevelDesignerFields),
            keys("LevelDesigner.steps[]", kStepFields),
            keys("GameManeger", kGameManegerFields),
            keys("UIManeger", kUIManegerFields),
            keys("UIManeger.helpHint", kHelpHintFields),
            keys("UIManeger.daily", kDailyFields),
            keys("UIManeger.canvas", kCanvasFields),
            keys("ScoreReceiveVFXManeger", kPopupsFields),
            keys("ScoreReceiveVFXManeger.canvas", kCanvasFields),
            keys("ScoreReceiveVFXManeger.template", kPopupTemplateFields),
            keys("AudioAndVibrationManeger", kAudioFields),
            keys("AudioAndVibrationManeger.sounds[]", kSoundFields),
            keys("AdsManeger", kAdsFields),
            keys("VFXManeger", kVFXManegerFields),
            keys("VFXManeger.burst", kBurstFields),
            keys("ColourSymbols", kColourSymbolsFields)};
}

}  // namespace ringshot
