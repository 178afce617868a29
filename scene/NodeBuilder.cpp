/*
 * Turns the designers' JSON into scene objects, fetching sprites, fonts, animation controllers and
 * clips by name from the engine's asset store. Problems go into one shared issue list while
 * building carries on with a null or a default, so a single run can report many mistakes. uiNode
 * does the main work: it builds an element, notes it if it is named or a button, and recurses into
 * its children. That sets an order: animations and words first, then the nodes, then ref, need and
 * setButtonTarget, which see only what has been built by then.
 */
#include "scene/NodeBuilder.h"

#include <cstring>

#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/font.h"
#include "platform/language.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"

namespace ringshot {

using platform::Color;
using platform::DataNode;
using platform::GameObject;
using platform::Vec2;
using Range = DataNode::Range;

// The library reports into a result of its own, so its messages are copied into the builder's
// list. Run this before building nodes with an "animator": controller() looks its name up at once
// and does not retry.
void NodeBuilder::loadAnimations(const nlohmann::json& animations) {
    auto result = platform::AnimationLibrary::load(animations, engine_.assets(), "Animations");
    for (auto& e : result.errors) issues_.errors.push_back(e);
    for (auto& w : result.warnings) issues_.warnings.push_back(w);
}

const platform::Sprite* NodeBuilder::sprite(const std::string& name, const std::string& path) {
    // An empty name means no picture was asked for, so it gives null without an error.
    if (name.empty()) return nullptr;
    const platform::Sprite* s = engine_.assets().get<platform::Sprite>(name);
    if (!s) issues_.error(path, "unknown sprite \"" + name + "\"");
    return s;
}

void NodeBuilder::controller(platform::Animator& animator, const std::string& name,
                             const std::string& path) {
    // Assigned even when the lookup fails: the animator then stays on its object with a null
    // controller.
    animator.controller = engine_.assets().get<platform::AnimatorController>(name);
    if (!animator.controller)
        issues_.error(path, "needs the animation controller \"" + name + "\" in Animations");
}

void NodeBuilder::trail(platform::ParticleSystem& ps, const TrailSection& t, int sortingOrder) {
    ps.looping = true;
    ps.playOnAwake = false;
    // World space leaves each particle where it was born, and with no start speed of its own it
    // marks the path the emitter has moved along.
    ps.simulationSpace = platform::SimulationSpace::World;
    ps.rateOverTime = t.rate;
    ps.startLifetime = platform::FloatRange{t.lifetime};
    ps.startSpeed = platform::FloatRange{0};
    ps.startSize = platform::FloatRange{t.startSize};
    ps.sizeOverLifetimeStart = 1;
    // A factor on the start size, not a size: a startSize of 0.5 with a factor of 0.2 shrinks to
    // 0.1 by the end of its life.
    ps.sizeOverLifetimeEnd = t.endSizeFactor;
    ps.colorOverLifetime =
        platform::Gradient({{Color{1, 1, 1, 1}, 0}, {Color{1, 1, 1, 1}, 1}}, {{0.6f, 0}, {0, 1}});
    ps.maxParticles = t.maxParticles;
    ps.radius = 0;
    ps.sprite = engine_.assets().get<platform::Sprite>("particle");
    ps.sortingOrder = sortingOrder;
}

void NodeBuilder::burst(platform::ParticleSystem& ps, const DataNode& n) {
    BurstSection b;
    // Seeded from the emitter before the fields are read, so an order the caller has set survives
    // when the data names none.
    b.sortingOrder = ps.sortingOrder;
    readFields(n, kBurstFields, b);
    ps.looping = false;
    ps.playOnAwake = false;
    // A burst is all there is to a cycle: end it at once, so the next play bursts again even
    // while these particles still fly.
    ps.duration = 0.02f;
    ps.simulationSpace = platform::SimulationSpace::World;
    ps.rateOverTime = 0;
    ps.bursts = {{0, b.count}};
    // Particles spread between 60 % and the full value, here and for the size: a lifetime of 0.5
    // gives 0.3 to 0.5.
    ps.startLifetime = platform::FloatRange{b.lifetime * 0.6f, b.lifetime};
    ps.startSpeed = platform::FloatRange{b.speed.x, b.speed.y};
    ps.startSize = platform::FloatRange{b.size * 0.6f, b.size};
    ps.gravityModifier = b.gravity;
    ps.radius = b.radius;
    ps.sizeOverLifetimeEnd = b.endSizeFactor;
    ps.colorOverLifetime =
        platform::Gradient({{Color{1, 1, 1, 1}, 0}, {Color{1, 1, 1, 1}, 1}}, {{1, 0}, {0, 1}});
    // Room for four bursts at once, because a replay may start while earlier particles still fly:
    // a count of 12 allows 48.
    ps.maxParticles = b.count * 4;
    ps.sprite = sprite(b.sprite, n.path() + ".sprite");
    ps.sortingOrder = b.sortingOrder;
}

namespace {

void readRect(const DataNode& n, platform::RectTransform& rt) {
    n.read("anchorMin", rt.anchorMin);
    n.read("anchorMax", rt.anchorMax);
    Vec2 anchor;
    // Read after the pair, so "anchor" wins over "anchorMin" and "anchorMax" when both forms are
    // given. It pins both corners to one point, which means no stretch.
    if (n.read("anchor", anchor)) rt.anchorMin = rt.anchorMax = anchor;
    n.read("pivot", rt.pivot);
    n.read("pos", rt.anchoredPosition);
    // A stretched element without a size fills its stretch exactly.
    if (!n.read("size", rt.sizeDelta) && !(rt.anchorMin == rt.anchorMax)) rt.sizeDelta = {0, 0};
}

// A missing "align" is looked up as "center" like any other name, so it overwrites the component's
// own alignment. An unknown name leaves that alignment as it was.
void readAlignment(const DataNode& n, platform::Text& text) {
    std::string a = "center";
    n.read("align", a);
    using H = platform::HorizontalAlign;
    using V = platform::VerticalAlign;
    struct Name {
        const char* name;
        H h;
        V v;
    };
    // A name with one edge centres the other axis: "top" is Center and Top, "left" is Left and
    // Middle. Names must match exactly, case included.
    static const Name names[] = {
        {"center", H::Center, V::Middle},    {"left", H::Left, V::Middle},
        {"right", H::Right, V::Middle},      {"top", H::Center, V::Top},
        {"bottom", H::Center, V::Bottom},    {"topLeft", H::Left, V::Top},
        {"topRight", H::Right, V::Top},      {"bottomLeft", H::Left, V::Bottom},
        {"bottomRight", H::Right, V::Bottom}};
    for (const Name& e : names)
        if (a == e.name) {
            text.horizontalAlign = e.h;
            text.verticalAlign = e.v;
            return;
        }
    n.issues().error(n.path() + ".align", "unknown alignment \"" + a + "\"");
}

}  // namespace

std::string NodeBuilder::word(const std::string& key, const std::string& path) {
    for (const auto* table : {words_, english_}) {
        // Either pointer may be null: before setWords is called, or after readWords found no
        // English table.
        if (!table) continue;
        if (auto it = table->find(key); it != table->end()) return it->second;
    }
    issues_.error(path, "no word \"" + key + "\" in Words.en");
    // The key itself is returned, so the element shows which word is lacking.
    return key;
}

// The caller owns `tables` and the builder keeps pointers into it, so the map must outlive the
// builder's use of words and not be cleared in between.
std::string readWords(const DataNode& root, const std::vector<std::string>& languages,
                      std::map<std::string, std::map<std::string, std::string>>& tables,
                      NodeBuilder& nodes) {
    static constexpr const char* kEnglish = "en";
    DataNode w = root.child("Words");
    tables.clear();
    if (w.expectObject()) {
        for (const auto& [language, entries] : w.json()->items()) {
            DataNode t = w.child(language);
            if (!t.expectObject()) continue;
            // Indexing creates the table even when the language has no entries, so an empty "en"
            // object passes the check for English below.
            auto& table = tables[language];
            for (const auto& [key, value] : entries.items()) {
                std::string word;
                // A value that cannot be read as a string leaves its key out, and the comparison
                // below then counts it as missing.
                if (t.child(key).get(word)) table[key] = word;
            }
        }
    }
    const auto english = tables.find(kEnglish);
    if (english == tables.end()) {
        nodes.issues().error(w.path(), "needs an \"en\" table: English is the fallback");
        // Pointers from an earlier call with the same tables dangle since the clear above, so they
        // are dropped here. word() then reports each key it is asked for.
        nodes.setWords(nullptr, nullptr);
        return kEnglish;
    }
    // Compared both ways. If English has "play" and "quit" and another table has "play" and
    // "quti", one warning names "quti" as unknown and a second says "quit" is missing.
    for (const auto& [language, table] : tables) {
        if (language == kEnglish) continue;
        const std::string where = w.child(language).path();
        for (const auto& [key, word] : table)
            if (!english->second.count(key))
                nodes.issues().warning(where + "." + key, "unknown word (not in Words.en)");
        for (const auto& [key, word] : english->second)
            if (!table.count(key))
                nodes.issues().warning(where, "no word \"" + key + "\" (the English is shown)");
    }
    std::vector<std::string> available;
    for (const auto& entry : tables) available.push_back(entry.first);
    const std::string picked = platform::pickLanguage(languages, available, kEnglish);
    // When English is picked, both pointers name the same table, and word() simply searches it
    // twice on a miss.
    nodes.setWords(&tables[picked], &english->second);
    return picked;
}

GameObject& NodeBuilder::uiNode(const DataNode& n, GameObject& parent) {
    std::string name = "Element";
    n.read("name", name);
    GameObject& o = engine_.scene().createObject(name, &parent);
    // The object is made before the node is checked, so the caller gets a valid reference even for
    // bad data: an element with a bare RectTransform and nothing else.
    if (!n.expectObject()) {
        o.addComponent<platform::RectTransform>();
        return o;
    }
    // A key read further down has to be listed here too; nested sections with an allowKeys call
    // keep their own lists.
    n.allowKeys({"name",   "ref",   "active",   "anchor",    "anchorMin",   "anchorMax", "pivot",
                 "pos",    "size",  "scale",    "rotation",  "image",       "rawImage",  "text",
                 "button", "group", "animator", "particles", "pointerArea", "children",  "tag"});
    auto& rt = o.addComponent<platform::RectTransform>();
    readRect(n, rt);
    Vec2 scale{1, 1};
    if (n.read("scale", scale)) o.setLocalScale({scale.x, scale.y, 1});
    float rotation = 0;
    if (n.read("rotation", rotation)) o.setLocalRotation(rotation);
    std::string tag;
    if (n.read("tag", tag)) o.setTag(tag);

    // Each section adds its component only when it is present as an object, and fields it leaves
    // out keep the values the component starts with.
    if (DataNode g = n.child("group"); g.expectObject()) {
        g.allowKeys({"alpha", "interactable", "blocksRaycasts"});
        auto& cg = o.addComponent<platform::CanvasGroup>();
        g.read("alpha", cg.alpha, Range{0, 1});
        g.read("interactable", cg.interactable);
        g.read("blocksRaycasts", cg.blocksRaycasts);
    }
    if (DataNode im = n.child("image"); im.expectObject()) {
        im.allowKeys({"sprite", "color", "fill", "fillAmount", "raycast", "preserveAspect"});
        auto& img = o.addComponent<platform::Image>();
        std::string sp;
        if (im.read("sprite", sp)) img.sprite = sprite(sp, im.path() + ".sprite");
        im.read("color", img.color);
        std::string fill;
        if (im.read("fill", fill)) {
            // Set before the method is recognised, so an unknown "fill" still leaves a filled
            // image, with the method it started with.
            img.type = platform::ImageType::Filled;
            if (fill == "radial")
                img.fillMethod = platform::FillMethod::Radial360;
            else if (fill == "horizontal")
                img.fillMethod = platform::FillMethod::Horizontal;
            else if (fill == "vertical")
                img.fillMethod = platform::FillMethod::Vertical;
            else
                im.issues().error(im.path() + ".fill", "expected radial, horizontal or vertical");
        }
        float amount = 1;
        if (im.read("fillAmount", amount, Range{0, 1})) img.setFillAmount(amount);
        im.read("raycast", img.raycastTarget);
        im.read("preserveAspect", img.preserveAspect);
    }
    if (DataNode ri = n.child("rawImage"); ri.expectObject()) {
        ri.allowKeys({"color", "raycast"});
        auto& raw = o.addComponent<platform::RawImage>();
        ri.read("color", raw.color);
        ri.read("raycast", raw.raycastTarget);
    }
    if (DataNode tx = n.child("text"); tx.expectObject()) {
        tx.allowKeys({"text", "word", "size", "minSize", "color", "align", "font", "richText",
                      "wrap", "outline"});
        auto& text = o.addComponent<platform::Text>();
        std::string s;
        if (tx.read("text", s)) text.setText(s);
        // Read after "text" so that the word wins when both are given.
        if (std::string key; tx.read("word", key)) {
            if (tx.has("text")) tx.issues().warning(tx.path() + ".text", "the word replaces it");
            text.setText(word(key, tx.path() + ".word"));
        }
        tx.read("size", text.fontSize, Range{1, 1000});
        tx.read("minSize", text.minFontSize, Range{1, 1000});
        tx.read("color", text.color);
        readAlignment(tx, text);
        bool rich = false;
        if (tx.read("richText", rich)) text.setRichText(rich);
        tx.read("wrap", text.wrap);
        std::string font = "main";
        tx.read("font", font);
        text.font = engine_.assets().get<platform::Font>(font);
        // Text takes no pointer hits, so a caption lying over a button leaves the press to the
        // button.
        text.raycastTarget = false;
        if (DataNode ol = tx.child("outline"); ol.expectObject()) {
            ol.allowKeys({"color", "width", "offset"});
            // Defaults come before the reads, so an empty "outline" object already gives opaque
            // black, 4 wide.
            text.outlineColor = platform::Color{0, 0, 0, 1};
            ol.read("color", text.outlineColor);
            text.outlineWidth = 4;
            ol.read("width", text.outlineWidth, Range{0, 100});
            ol.read("offset", text.outlineOffset);
        }
    }
    std::string handler;
    if (n.read("button", handler)) {
        auto& b = o.addComponent<platform::Button>();
        b.onClick.handler = handler;
        // The object that handles clicks is not set here; the button is remembered so that
        // setButtonTarget can fill it in.
        buttons_.push_back(&o);
    }
    bool pointer = false;
    if (n.read("pointerArea", pointer) && pointer) {
        auto& pa = o.addComponent<platform::PointerArea>();
        pa.dragStartHandler = "OnDragStart";
        pa.dragEndHandler = "OnDragEnd";
    }
    std::string anim;
    if (n.read("animator", anim)) controller(o.addComponent<platform::Animator>(), anim, n.path());
    if (DataNode p = n.child("particles"); p.expectObject()) {
        auto& ps = o.addComponent<platform::ParticleSystem>();
        burst(ps, p);
        ps.inCanvas = true;
        // Must follow burst(), which sets World: an emitter inside the canvas simulates in its own
        // space instead.
        ps.simulationSpace = platform::SimulationSpace::Local;
    }
    std::string refName;
    if (n.read("ref", refName)) {
        // A repeated name is an error, yet the later element takes over the entry. Parents
        // register before their children, so a child reusing its parent's name is the one ref()
        // returns.
        if (refs_.count(refName))
            n.issues().error(n.path() + ".ref", "\"" + refName + "\" is used twice");
        refs_[refName] = &o;
    }
    if (DataNode kids = n.child("children"); kids.expectArray())
        for (size_t i = 0; i < kids.size(); ++i) uiNode(kids.at(i), o);
    bool active = true;
    // Applied last, when the components and the whole subtree are in place.
    if (n.read("active", active)) o.setActive(active);
    return o;
}

// Null does not always mean a problem: a run that only checks clips gets null for a good recording
// too, and with both switches off nothing is even reported.
const platform::AudioClip* NodeBuilder::clip(const std::string& name, const std::string& path) {
    if ((!loadClips_ && !checkClips_) || name.empty()) return nullptr;
    if (!loadClips_ && checkedClips_.count(name)) return nullptr;
    if (const auto* c = engine_.assets().get<platform::AudioClip>(name)) return c;
    auto ends = [&](const char* ext) {
        // The name must be longer than the extension, so a bare ".wav" does not count. For
        // "hit.wav", 7 > 4 and the last four characters are compared.
        size_t n = std::strlen(ext);
        return name.size() > n && name.compare(name.size() - n, n, ext) == 0;
    };
    if (ends(".wav") || ends(".ogg")) {
        // A designer's recording: a file under the assets folder (no way out of it).
        if (name.find("..") != std::string::npos || name[0] == '/') {
            issues_.warning(path, "clip files are named relative to the assets folder");
            return nullptr;
        }
        // A separate list lets load errors be passed on as warnings below, so a bad recording
        // costs only its sound.
        platform::DataIssues fileIssues;
        std::string file = assetsDirectory() + "/" + name;
        auto loaded = ends(".wav") ? platform::loadWav(file, fileIssues)
                                   : platform::loadOgg(file, fileIssues);
        if (loaded && !loadClips_) {
            // The next request for this name returns at the top, without decoding the file again.
            // Files that fail are not remembered and warn on each request.
            checkedClips_.insert(name);  // it plays; a run without sound keeps nothing
            return nullptr;
        }
        // Stored under its own name, so a later request finds it in the asset store and the file
        // is read once.
        if (loaded) return &engine_.assets().add<platform::AudioClip>(name, std::move(*loaded));
        for (const auto& e : fileIssues.errors) issues_.warning(path, e + " (plays as silence)");
        return nullptr;
    }
    issues_.warning(path, "no clip named \"" + name + "\" (plays as silence)");
    return nullptr;
}

// The quiet lookup, for elements that may be absent; need() adds the error.
GameObject* NodeBuilder::ref(const std::string& name) const {
    auto it = refs_.find(name);
    return it == refs_.end() ? nullptr : it->second;
}

GameObject* NodeBuilder::need(const std::string& name, const std::string& path) {
    GameObject* o = ref(name);
    if (!o) issues_.error(path, "no element has \"ref\": \"" + name + "\"");
    return o;
}

void NodeBuilder::setButtonTarget(GameObject& target) {
    // Buttons that already have a target keep it, so a second call after more nodes are built
    // reaches only the new ones.
    for (GameObject* b : buttons_)
        if (auto* button = b->getComponent<platform::Button>(); button && !button->onClick.target)
            button->onClick.target = &target;
}

}  // namespace ringshot
