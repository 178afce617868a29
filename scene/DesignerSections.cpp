/*
 * Lists what the designer data may contain, in three views: section names, the tables a step is
 * read through, and the keys found at each place in the data. Each view puts the obstacle kinds'
 * own entries between fixed ones, so a kind adds its section and step keys without being named
 * here. designerTables builds on stepTables for the keys of a step.
 */
#include "scene/DesignerSections.h"

namespace ringshot {

namespace {
// S and N are deduced from the array, so tables for different structs all reduce to the same
// SectionKeys. The section name is kept as a view and must outlive the result; the string literals
// passed below do.
template <class S, size_t N>
SectionKeys keys(std::string_view section, const Field<S> (&table)[N]) {
    return {section, keysOf({std::span<const Field<S>>(table)})};
}
}  // namespace

// A new fixed section needs its name here and, if it has a field table, an entry in
// designerTables. Clips and Words are named here but have no table there.
std::vector<std::string_view> sectionNames() {
    std::vector<std::string_view> names = {
        "Application",   "Camera", "Physics", "Sprites",     "Clips",         "GameManeger", "Ball",
        "CameraManeger", "Walls",  "Catcher", "Environment", "LevelDesigner", "Target"};
    // Kinds without sectionKeys are skipped, by the same test designerTables uses, so the two
    // agree on which kinds have a section.
    for (const ObstacleKind* kind : obstacleKinds())
        if (kind->sectionKeys) names.push_back(kind->section);
    for (std::string_view name :
         {"Trajectory", "CircleDragingEfect", "CollitionWithWall", "DottedLine", "UIManeger",
          "ScoreReceiveVFXManeger", "AudioAndVibrationManeger", "AdsManeger", "VFXManeger", "Words",
          "ColourSymbols"})
        names.push_back(name);
    return names;
}

std::vector<Fields<Step>> stepTables() {
    std::vector<Fields<Step>> tables = {kStepFields};
    // A kind that adds no step keys leaves no empty table in the list.
    for (const ObstacleKind* kind : obstacleKinds())
        if (!kind->stepFields.empty()) tables.push_back(kind->stepFields);
    tables.push_back(kGlideStepFields);
    return tables;
}

std::vector<SectionKeys> designerTables() {
    std::vector<SectionKeys> tables = {keys("Application", kApplicationFields),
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
                                       keys("Target", kTargetFields)};
    for (const ObstacleKind* kind : obstacleKinds())
        if (kind->sectionKeys) tables.push_back({kind->section, kind->sectionKeys()});
    // Kept apart so that these entries come after the obstacle kinds': two kinds with sections
    // give 15 + 2 + 16 = 33 entries. The temporary from stepTables lives until this declaration
    // ends, long enough for keysOf to go through it.
    const std::vector<SectionKeys> after = {
        keys("LevelDesigner", kLevelDesignerFields),
        {"LevelDesigner.steps[]", keysOf(std::span<const Fields<Step>>(stepTables()))},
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
    tables.insert(tables.end(), after.begin(), after.end());
    return tables;
}

}  // namespace ringshot
