// The daily run's entry on the start screen, its panel in the loss menu and its words.
#include "game/daily/DailyRun.h"
#include "platform/ui.h"
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"
#include "scene/NodeBuilder.h"

namespace ringshot {

using platform::DataNode;

// Adds a DailyRun to the canvas and fills it in three steps: elements looked up by name, words,
// then the values of the "daily" object under ui. That object is read straight into the component,
// so its link can be checked right after. The finished component's address is left in out.
void buildDaily(NodeBuilder& nodes, const DataNode& ui, platform::GameObject& canvas,
                GameScene& out) {
    auto& daily = canvas.addComponent<DailyRun>();
    const std::string p = ui.path() + ".elements";
    daily._entry = nodes.need("_dailyEntry", p);
    daily._entryTxt = nodes.needComponent<platform::Text>("_dailyEntryTxt", p);
    daily._lossPanel = nodes.need("_dailyPanel", p);
    daily._streakTxt = nodes.needComponent<platform::Text>("_dailyStreakTxt", p);
    daily._shareConfirmTxt = nodes.needComponent<platform::Text>("_dailyShareConfirmTxt", p);
    daily._bestLabelTxt = nodes.needComponent<platform::Text>("_lossMenuBestLabelTxt", p);
    daily._noticeTxt = nodes.needComponent<platform::Text>("_dailyNoticeTxt", p);
    // What the game itself writes: the shared line and the confirmations.
    daily._resultLine = nodes.word("daily.resultLine", p);
    daily._copiedWords = nodes.word("daily.copied", p);
    daily._sharedWords = nodes.word("daily.shared", p);
    daily._failedWords = nodes.word("daily.failed", p);
    daily._dayBestWords = nodes.word("daily.dayBest", p);
    daily._badLinkWords = nodes.word("daily.badLink", p);
    // When this is not an object, the component keeps the link and times it started with, and no
    // link is checked.
    if (DataNode d = ui.child("daily"); d.expectObject()) {
        readFields(d, kDailyFields, daily);
        if (!daily._link.empty() && !daily._link.starts_with("https://") &&
            !daily._link.starts_with("http://"))
            nodes.issues().warning(d.path() + ".link", "is not an http or https address");
    }
    out.daily = &daily;
}

}  // namespace ringshot
