#pragma once
// A symbol for each palette colour, drawn on the guards and on the ball, for the players who
// cannot tell the colours apart. A switch in the settings menu shows or hides them.

#include <vector>

#include "platform/scene.h"

namespace platform {
struct Sprite;
class SpriteRenderer;
class Image;
}  // namespace platform

class ColourSymbols : public platform::Component {
  public:
    static ColourSymbols* instance;
    static constexpr const char* SHOW_SYMBOLS = "Colour symbols";

    std::vector<platform::Color> _palette;
    std::vector<const platform::Sprite*> _symbols;  // the palette's, in its order
    bool _shownByDefault = true;                    // before the player chooses
    bool _shown = true;
    platform::Image* _symbolsBtnImg = nullptr;
    platform::Image* _symbolsBtnImgShodow = nullptr;
    const platform::Sprite* _symbolsBtnOnStatusSp = nullptr;
    const platform::Sprite* _symbolsBtnOffStatusSp = nullptr;

    void awake() override;
    void onDestroy() override;
    const platform::EventTable* events() const override;

    void ColourSymbolsBtnClick();
    // The symbol of a palette colour (its alpha aside); null for any other colour, or while
    // the symbols are hidden.
    const platform::Sprite* symbolOf(platform::Color color) const;

  private:
    void showStatus();
};

// One drawn symbol, on its own object under what it marks: it takes the symbol of the marked
// renderer's colour every frame and stays upright while the guards turn.
class ColourSymbol : public platform::Component {
  public:
    platform::SpriteRenderer* _marked = nullptr;
    platform::SpriteRenderer* _renderer = nullptr;
    // On the ball the symbol is drawn in this ink; on a guard, in the guard's colour.
    bool _inked = false;
    platform::Color _ink;

    void update() override;
    void remap(const platform::CloneMap& map) override;
};
