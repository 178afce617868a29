// The UI canvas with its menus, the popup canvas, the sound catalogue, advertising and the
// guard-hit burst.
#include "app/scene/GameScene.h"
#include "app/scene/NodeBuilder.h"
#include "game/ads/AdsManeger.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/effects/ScoreReceiveVFX.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/ui/UIManeger.h"
#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace ringshot {

using platform::DataNode;
using platform::GameObject;
using platform::Vec2;
using Range = DataNode::Range;

namespace {

// Puts a Canvas and a stretched RectTransform on the object. The sortOrder argument is only the
// default: a sortOrder key in the document replaces it. If the node is not an object, that default
// stands and the other canvas settings stay as the component set them.
platform::Canvas& addCanvas(GameObject& o, const DataNode& c, int sortOrder) {
    auto& canvas = o.addComponent<platform::Canvas>();
    canvas.sortOrder = sortOrder;
    if (c.expectObject()) {
        c.allowKeys({"referenceResolution", "matchWidthOrHeight", "sortOrder"});
        c.read("referenceResolution", canvas.referenceResolution);
        c.read("matchWidthOrHeight", canvas.matchWidthOrHeight, Range{0, 1});
        c.read("sortOrder", canvas.sortOrder, {}, kSortingOrders);
    }
    // Added whether or not the settings were usable, because buildInterface fetches this component
    // again for _uiCanvasRectTransform. Anchors at opposite corners with a zero sizeDelta make the
    // rectangle as large as its parent area, with no margin.
    auto& rt = o.addComponent<platform::RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    return canvas;
}

// Builds the entries in document order below the parent. If the list is not an array nothing is
// built, and the lookups by name that follow in the callers still run.
void buildElements(NodeBuilder& nodes, const DataNode& list, GameObject& parent) {
    if (!list.expectArray()) return;
    for (size_t i = 0; i < list.size(); ++i) nodes.uiNode(list.at(i), parent);
}

}  // namespace

// Builds the help hint, the menu canvas and the popup canvas, and leaves the addresses of what it
// made in out. The order matters: elements are built first and then looked up by name, so a
// needComponent call moved above its buildElements would come before the widget exists.
void buildInterface(NodeBuilder& nodes, const DataNode& root, GameScene& out) {
    platform::Engine& engine = nodes.engine();
    platform::Scene& scene = engine.scene();
    DataNode u = root.child("UIManeger");
    // The result is not used, so building goes on with default values even when the node is no
    // object. A key read further down must also be in the list of allowed keys, so a new setting
    // needs a change in both places.
    u.expectObject();
    u.allowKeys({"canvas", "elements", "instagramPageLink", "storeHost", "totalTimeForTimer",
                 "soundBtnOnStatusSp", "soundBtnOffStatusSp", "musicBtnOnStatusSp",
                 "musicBtnOffStatusSp", "vibrationBtnOnStatusSp", "vibrationBtnOffStatusSp",
                 "helpHint"});

    // The hint showing the pull gesture is a world object the menus place.
    DataNode h = u.child("helpHint");
    h.expectObject();
    h.allowKeys({"sprite", "color", "sortingOrder"});
    GameObject& help = scene.createObject("Help hint");
    {
        // The animation moves the hand below the placed root.
        GameObject& hand = scene.createObject("Hand", &help);
        auto& sr = hand.addComponent<platform::SpriteRenderer>();
        // The read below replaces this name only if the document gives one, so "hand" is the
        // fallback. The sorting order of 30 works the same way.
        std::string sp = "hand";
        h.read("sprite", sp);
        sr.sprite = nodes.sprite(sp, h.path() + ".sprite");
        h.read("color", sr.color);
        sr.sortingOrder = 30;
        h.read("sortingOrder", sr.sortingOrder, {}, kSortingOrders);
        nodes.controller(help.addComponent<platform::Animator>(), "Help", h.path());
    }

    GameObject& canvasObj = scene.createObject("Canvas");
    // The menus default to 10 and the popups further down to 5, which puts the menus in front.
    // Since both canvases accept a sortOrder key, a document can reverse that.
    addCanvas(canvasObj, u.child("canvas"), 10);
    auto& animator = canvasObj.addComponent<platform::Animator>();
    nodes.controller(animator, "UI", u.path());
    buildElements(nodes, u.child("elements"), canvasObj);

    auto& ui = canvasObj.addComponent<UIManeger>();
    u.read("instagramPageLink", ui._instagramPageLink);
    u.read("storeHost", ui._storeHost);
    u.read("totalTimeForTimer", ui._totalTimeForTimer, Range{0.001, 600});
    // Checks the value the component ends up with, which may be its own default rather than one
    // from the document. Written as a negated comparison so that NaN is reported as well; a test
    // for <= 0 would let it through.
    if (!(ui._totalTimeForTimer > 0))
        nodes.issues().error(u.path() + ".totalTimeForTimer", "must be above 0");
    const std::string p = u.path() + ".elements";
    ui._progressFill = nodes.needComponent<platform::Image>("_progressFill", p);
    ui._timerTxt = nodes.needComponent<platform::Text>("_timerTxt", p);
    ui._uiCanvasRectTransform = canvasObj.getComponent<platform::RectTransform>();
    ui._newRecordVfxPs = nodes.needComponent<platform::ParticleSystem>("_newRecordVfxPs", p);
    ui._scoreTxt = nodes.needComponent<platform::Text>("_scoreTxt", p);
    ui._lossMenuScoreTxt = nodes.needComponent<platform::Text>("_lossMenuScoreTxt", p);
    ui._lossMenuBestScoreTxt = nodes.needComponent<platform::Text>("_lossMenuBestScoreTxt", p);
    // Takes the root and not the hand, so the menus can place the hint while the animation moves
    // the child relative to it.
    ui._HelpEfect = &help;
    ui._pauseBtn = nodes.needComponent<platform::Button>("_pauseBtn", p);
    ui._soundBtnImg = nodes.needComponent<platform::Image>("_soundBtnImg", p);
    ui._vibrationBtnImg = nodes.needComponent<platform::Image>("_vibrationBtnImg", p);
    ui._musicBtnImg = nodes.needComponent<platform::Image>("_musicBtnImg", p);
    ui._soundBtnImgShodow = nodes.needComponent<platform::Image>("_soundBtnImgShodow", p);
    ui._vibrationBtnImgShodow = nodes.needComponent<platform::Image>("_vibrationBtnImgShodow", p);
    ui._musicBtnImgShodow = nodes.needComponent<platform::Image>("_musicBtnImgShodow", p);
    // Resolves one status icon: the document's name if the key is present, otherwise the fallback.
    // The key is added to the path passed along, so each icon is looked up under its own setting.
    auto sprite = [&](const char* key, const char* fallback) {
        std::string name = fallback;
        u.read(key, name);
        return nodes.sprite(name, u.path() + "." + key);
    };
    ui._soundBtnOnStatusSp = sprite("soundBtnOnStatusSp", "iconSoundOn");
    ui._soundBtnOffStatusSp = sprite("soundBtnOffStatusSp", "iconSoundOff");
    ui._musicBtnOnStatusSp = sprite("musicBtnOnStatusSp", "iconMusicOn");
    ui._musicBtnOffStatusSp = sprite("musicBtnOffStatusSp", "iconMusicOff");
    ui._vibrationBtnOnStatusSp = sprite("vibrationBtnOnStatusSp", "iconVibrationOn");
    ui._vibrationBtnOffStatusSp = sprite("vibrationBtnOffStatusSp", "iconVibrationOff");
    // The target is the canvas object because it carries both UIManeger and the UI Animator.
    nodes.setButtonTarget(canvasObj);
    out.ui = &ui;
    out.dragArea = nodes.need("dragArea", p);

    // Score popups: their own canvas, under the menus.
    DataNode pop = root.child("ScoreReceiveVFXManeger");
    pop.expectObject();
    pop.allowKeys({"canvas", "template"});
    GameObject& popCanvas = scene.createObject("Popups");
    addCanvas(popCanvas, pop.child("canvas"), 5);
    auto& popups = popCanvas.addComponent<ScoreReceiveVFXManeger>();
    // The popup is assembled once as a template, and popups receives it at the end, after its
    // children and the ScoreReceiveVFX fields are in place.
    platform::Template t = scene.createTemplate("Score popup");
    {
        DataNode tn = pop.child("template");
        GameObject& r = *t.root();
        auto& rt = r.addComponent<platform::RectTransform>();
        // With both anchors on one point, sizeDelta is the whole size and not a margin: a size of
        // 200 by 80 gives a rectangle of 200 by 80.
        rt.anchorMin = rt.anchorMax = {0, 0};     // anchored position = canvas units
        r.addComponent<platform::CanvasGroup>();  // the show animations fade it out
        // Without a usable template node there is no Animator and there are no children, but
        // ScoreReceiveVFX is still added and its four widgets are still looked up under the
        // template's path.
        if (tn.expectObject()) {
            tn.allowKeys({"size", "animator", "children"});
            tn.read("size", rt.sizeDelta);
            std::string anim = "Popup";
            tn.read("animator", anim);
            nodes.controller(r.addComponent<platform::Animator>(), anim, tn.path());
            buildElements(nodes, tn.child("children"), r);
        }
        auto& vfx = r.addComponent<ScoreReceiveVFX>();
        const std::string tp = pop.path() + ".template";
        vfx._totalReceiveScoreTxt =
            nodes.needComponent<platform::Text>("_totalReceiveScoreTxt", tp);
        vfx._excellentTxt = nodes.needComponent<platform::Text>("_excellentTxt", tp);
        vfx._jumpTxt = nodes.needComponent<platform::Text>("_jumpTxt", tp);
        vfx._ringVfxImg = nodes.needComponent<platform::Image>("_ringVfxImg", tp);
    }
    popups.ScoreReceiveVFXTemplate = t;
    out.popups = &popups;
}

// Builds audio, advertising and the burst. Call it after buildInterface with the same NodeBuilder,
// because the advertising widgets it looks up are elements of the menu canvas.
void buildServices(NodeBuilder& nodes, const DataNode& root, GameScene& out) {
    platform::Engine& engine = nodes.engine();
    platform::Scene& scene = engine.scene();

    DataNode a = root.child("AudioAndVibrationManeger");
    a.expectObject();
    a.allowKeys({"sounds", "timeOfLerpPlayAndStopMusic", "deltaOfLerpToPlayAndStop"});
    GameObject& audioObj = scene.createObject("Audio");
    auto& audio = audioObj.addComponent<AudioAndVibrationManeger>();
    a.read("timeOfLerpPlayAndStopMusic", audio._timeOfLerpPlayAndStopMusic, Range{0, 100});
    a.read("deltaOfLerpToPlayAndStop", audio._deltaOfLerpToPlayAndStop, Range{0.0001, 1});
    // This also covers the component's default and NaN, as with the timer above.
    if (!(audio._deltaOfLerpToPlayAndStop > 0))
        nodes.issues().error(a.path() + ".deltaOfLerpToPlayAndStop",
                             "must be above 0, or music fades never end");
    if (DataNode list = a.child("sounds"); list.expectArray()) {
        for (size_t i = 0; i < list.size(); ++i) {
            DataNode s = list.at(i);
            // A bad entry is skipped and the rest are still read, so positions in _sounds can
            // differ from those in the document: with entries 0 and 2 valid and entry 1 a number,
            // entry 2 becomes _sounds[1].
            if (!s.expectObject()) continue;
            s.allowKeys({"name", "audioType", "clip", "volume", "pitch", "loop", "playOnStart"});
            // Made anew for each entry, so a key left out falls back to the default of Sound and
            // not to the previous entry's value.
            Sound sound;
            s.read("name", sound.name);
            // Starts from the default and is cast back only after a successful read. The numbers 0
            // and 1 must match the values of AudioType, since the cast does not check them.
            int32_t type = static_cast<int32_t>(sound.audioType);
            if (s.readEnum("audioType", type, {{"Music", 0}, {"Sound", 1}}))
                sound.audioType = static_cast<AudioType>(type);
            std::string clip;
            // The clip is looked up only when a name was read; otherwise the sound is still added,
            // with its clip as Sound initialises it.
            if (s.read("clip", clip)) sound.clip = nodes.clip(clip, s.path() + ".clip");
            s.read("volume", sound.volume, Range{0, 1});
            s.read("pitch", sound.pitch, Range{-3, 3});
            s.read("loop", sound.loop);
            s.read("playOnStart", sound.playOnStart);
            audio._sounds.push_back(std::move(sound));
        }
    }
    out.audio = &audio;

    DataNode d = root.child("AdsManeger");
    d.expectObject();
    d.allowKeys({"enableInterstitial", "interstitialId", "enableNativeAd", "nativeId",
                 "enableRewardAd", "rewardId", "numberOfCanShowRewardAdAfterEveryLoss",
                 "allowOfRequestAds"});
    GameObject& adsObj = scene.createObject("Ads");
    auto& ads = adsObj.addComponent<AdsManeger>();
    d.read("enableInterstitial", ads.enableInterstitial);
    d.read("interstitialId", ads._interstitialId);
    d.read("enableNativeAd", ads.enableNativeAd);
    d.read("nativeId", ads._nativeId);
    d.read("enableRewardAd", ads.enableRewardAd);
    d.read("rewardId", ads._rewardId);
    d.read("numberOfCanShowRewardAdAfterEveryLoss", ads._numberOfCanShowRewardAdAfterEveryLoss,
           Range{0, 100});
    d.read("allowOfRequestAds", ads._allowOfRequestAds, Range{0, 100});
    // The path names the UI elements and not the AdsManeger node, because that is where these
    // widgets have to be declared.
    const std::string p = root.child("UIManeger").path() + ".elements";
    ads._adIcon = nodes.needComponent<platform::RawImage>("_adIcon", p);
    ads._adChoicesIcon = nodes.needComponent<platform::RawImage>("_adChoicesIcon", p);
    ads._adMainImage = nodes.needComponent<platform::RawImage>("_adMainImage", p);
    ads._adHeadline = nodes.needComponent<platform::Text>("_adHeadline", p);
    ads._adCallToAction = nodes.needComponent<platform::Text>("_adCallToAction", p);
    ads._adAdvertiser = nodes.needComponent<platform::Text>("_adAdvertiser", p);
    out.ads = &ads;

    DataNode v = root.child("VFXManeger");
    v.expectObject();
    v.allowKeys({"burst"});
    GameObject& vfxObj = scene.createObject("Guard hit burst");
    // The particle system is set up first, then VFXManeger on the same object is pointed at it, so
    // the two belong together and share one lifetime.
    auto& ps = vfxObj.addComponent<platform::ParticleSystem>();
    nodes.burst(ps, v.child("burst"));
    auto& vfx = vfxObj.addComponent<VFXManeger>();
    vfx._ballToGuardVFX = &ps;
    out.vfx = &vfx;
}

}  // namespace ringshot
