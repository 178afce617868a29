/*
 * Keeps the player's choice of showing colour symbols and answers which symbol belongs to a
 * colour. The choice is read from the settings store in awake, flipped and saved by the button
 * handler, and consulted by symbolOf. Each ColourSymbol asks the shared instance for its symbol on
 * every update, so a flip of the switch shows on the next frame without any notice being sent.
 */
#include "game/effects/ColourSymbols.h"

#include "game/audio/AudioAndVibrationManeger.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/sprite.h"
#include "platform/ui.h"

ColourSymbols* ColourSymbols::instance = nullptr;

void ColourSymbols::awake() {
    // The first component to wake becomes the shared one; onDestroy clears the pointer only for
    // that one.
    if (!instance) instance = this;
    platform::SettingsStore& store = engine().settings();
    // The default is written only while the key is absent, so a choice the player has made is
    // kept.
    if (!store.hasKey(SHOW_SYMBOLS)) {
        store.setInt(SHOW_SYMBOLS, _shownByDefault ? 1 : 0);
        store.save();
    }
    _shown = store.getInt(SHOW_SYMBOLS, _shownByDefault ? 1 : 0) == 1;
    showStatus();
}

void ColourSymbols::onDestroy() {
    if (instance == this) instance = nullptr;
}

const platform::EventTable* ColourSymbols::events() const {
    static const platform::EventTable table = platform::makeEvents<ColourSymbols>({
        {"ColourSymbolsBtnClick", &ColourSymbols::ColourSymbolsBtnClick},
    });
    return &table;
}

void ColourSymbols::ColourSymbolsBtnClick() {
    if (AudioAndVibrationManeger::instance)
        AudioAndVibrationManeger::instance->play("Buttons click");
    _shown = !_shown;
    platform::SettingsStore& store = engine().settings();
    store.setInt(SHOW_SYMBOLS, _shown ? 1 : 0);
    store.save();
    showStatus();
}

void ColourSymbols::showStatus() {
    const platform::Sprite* s = _shown ? _symbolsBtnOnStatusSp : _symbolsBtnOffStatusSp;
    for (platform::Image* img : {_symbolsBtnImg, _symbolsBtnImgShodow})
        if (img && s) img->sprite = s;
}

const platform::Sprite* ColourSymbols::symbolOf(platform::Color c) const {
    if (!_shown) return nullptr;
    // Stops at the shorter list, so a palette colour without a symbol gives null. The match is
    // exact on r, g and b: a tinted copy of a palette colour finds nothing.
    for (size_t i = 0; i < _palette.size() && i < _symbols.size(); ++i) {
        const platform::Color& p = _palette[i];
        if (p.r == c.r && p.g == c.g && p.b == c.b) return _symbols[i];
    }
    return nullptr;
}

void ColourSymbol::update() {
    if (!_renderer || !_marked) return;
    const platform::Sprite* s =
        ColourSymbols::instance ? ColourSymbols::instance->symbolOf(_marked->color) : nullptr;
    // With no symbol the renderer is switched off as well as emptied, and colour and rotation are
    // left as they were.
    _renderer->sprite = s;
    _renderer->enabled = s != nullptr;
    if (!s) return;
    platform::Color c = _inked ? _ink : _marked->color;
    c.a *= _marked->color.a;
    _renderer->color = c;
    gameObject().setRotation(0);
}

// Points a cloned symbol at the clone's own renderers instead of the original's.
void ColourSymbol::remap(const platform::CloneMap& map) {
    _marked = map(_marked);
    _renderer = map(_renderer);
}
