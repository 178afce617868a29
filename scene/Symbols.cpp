// The colour symbols: one sprite per palette colour, a symbol object under every guard of the
// ring template and under the ball, and the settings switch.
#include "game/effects/ColourSymbols.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/ui/UIManeger.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"
#include "scene/NodeBuilder.h"

namespace ringshot {

using platform::DataNode;
using platform::GameObject;

namespace {

// The symbol becomes a child of the object it marks, so `at` is an offset in that object's own
// space and the symbol moves along with it.
void addSymbol(platform::Scene& scene, GameObject& marked, platform::Vec2 at, int order,
               const ColourSymbol& looks) {
    auto* markedRenderer = marked.getComponent<platform::SpriteRenderer>();
    // No renderer means no symbol object at all, since the symbol is bound to that renderer below.
    if (!markedRenderer) return;
    GameObject& o = scene.createObject("Symbol", &marked);
    o.setLocalPosition({at.x, at.y, 0});
    auto& sr = o.addComponent<platform::SpriteRenderer>();
    sr.sortingOrder = order;
    sr.enabled = false;  // until a palette colour is on what it marks
    auto& symbol = o.addComponent<ColourSymbol>(looks);
    symbol._marked = markedRenderer;
    symbol._renderer = &sr;
}

}  // namespace

void buildColourSymbols(NodeBuilder& nodes, const DataNode& root, GameScene& out) {
    DataNode c = root.child("ColourSymbols");
    c.expectObject();
    ColourSymbolsSection v;
    readFields(c, kColourSymbolsFields, v);
    // The component goes on the UI's object, the palette and ring template come from the level
    // designer, and the ball is marked too, so all three must already be in `out`; otherwise
    // nothing is built.
    if (!out.ui || !out.levelDesigner || !out.ball) return;
    auto& symbols = out.ui->gameObject().addComponent<ColourSymbols>();
    symbols._palette = out.levelDesigner->_gameObjectsColor;
    std::vector<std::string> names;
    c.read("sprites", names);
    // Position is the only link between the two lists: sprite i belongs to palette colour i, so no
    // entry may be dropped or reordered here.
    for (size_t i = 0; i < names.size(); ++i)
        symbols._symbols.push_back(
            nodes.sprite(names[i], c.path() + ".sprites[" + std::to_string(i) + "]"));
    // The test also keeps the unsigned subtraction below from wrapping. With 6 colours and 4
    // sprites the warning counts 2; surplus sprites bring no warning.
    if (symbols._symbols.size() < symbols._palette.size())
        nodes.issues().warning(c.path() + ".sprites",
                               std::to_string(symbols._palette.size() - symbols._symbols.size()) +
                                   " colours of LevelDesigner.gameObjectsColor have no symbol");
    symbols._shownByDefault = v.shownByDefault;
    symbols._symbolsBtnOnStatusSp = nodes.sprite(v.switchOnSprite, c.path() + ".switchOnSprite");
    symbols._symbolsBtnOffStatusSp = nodes.sprite(v.switchOffSprite, c.path() + ".switchOffSprite");
    const std::string p = root.child("UIManeger").path() + ".elements";
    symbols._symbolsBtnImg = nodes.needComponent<platform::Image>("_symbolsBtnImg", p);
    symbols._symbolsBtnImgShodow = nodes.needComponent<platform::Image>("_symbolsBtnImgShodow", p);

    // Just outside each guard's arc, at its middle (a guard's arc is centred on its +x).
    const float distance = v.guardDistance;
    platform::Scene& scene = nodes.engine().scene();
    ColourSymbol onGuard;
    // The template is walked two levels down, from root to rotators to guards. The new symbol is
    // the guard's child, not the rotator's, so the lists being looped over do not change.
    if (GameObject* ring = out.levelDesigner->targetTemplate.root())
        for (GameObject* rotator : ring->children())
            for (GameObject* guard : rotator->children()) {
                auto* sr = guard->getComponent<platform::SpriteRenderer>();
                addSymbol(scene, *guard, {distance, 0}, sr ? sr->sortingOrder : 11, onGuard);
            }
    ColourSymbol onBall;
    onBall._inked = true;
    onBall._ink = v.ballInk;
    GameObject& ball = out.ball->gameObject();
    auto* ballRenderer = ball.getComponent<platform::SpriteRenderer>();
    // One above the ball's own order, say 21 over 20, puts the symbol on top of the ball.
    addSymbol(scene, ball, {0, 0}, ballRenderer ? ballRenderer->sortingOrder + 1 : 21, onBall);
}

}  // namespace ringshot
