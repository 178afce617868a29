// The UI canvas with its menus, the popup canvas, the sound catalogue, advertising and the
// guard-hit burst.
#include "game/ads/AdsManeger.h"
#include "game/audio/AudioAndVibrationManeger.h"
#include "game/effects/ScoreReceiveVFX.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/effects/VFXManeger.h"
#include "game/ui/HelpHint.h"
#include "game/ui/UIManeger.h"
#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"
#include "scene/NodeBuilder.h"

namespace ringshot {

using platform::DataNode;
using platform::GameObject;
using platform::Vec2;

namespace {

// The values are seeded from the canvas, with the caller's sort order already in it, and written
// back together. The passed order is therefore a default which the data's canvas object can
// replace; a node that isn't an object leaves the canvas as it was made.
platform::Canvas& addCanvas(GameObject& o, const DataNode& c, int sortOrder) {
    auto& canvas = o.addComponent<platform::Canvas>();
    canvas.sortOrder = sortOrder;
    if (c.expectObject()) {
        CanvasSection v{canvas.referenceResolution, canvas.matchWidthOrHeight, canvas.sortOrder,
                        canvas.expand};
        readFields(c, kCanvasFields, v);
        canvas.expand = v.expand;
        canvas.referenceResolution = v.referenceResolution;
        canvas.matchWidthOrHeight = v.matchWidthOrHeight;
        canvas.sortOrder = v.sortOrder;
    }
    auto& rt = o.addComponent<platform::RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    return canvas;
}

// Builds the elements in the list's order. A node that isn't an array builds nothing, and the
// lookups by name that follow it find none of its elements.
void buildElements(NodeBuilder& nodes, const DataNode& list, GameObject& parent) {
    if (!list.expectArray()) return;
    for (size_t i = 0; i < list.size(); ++i) nodes.uiNode(list.at(i), parent);
}

}  // namespace

// Builds the help hint, the menu canvas and the score popups in one pass. Elements come from the
// data and are found again through `nodes` by name, so a lookup has to follow the buildElements
// call that makes its element. The words must be read beforehand, and buildServices relies on the
// elements made here.
void buildInterface(NodeBuilder& nodes, const DataNode& root, GameScene& out) {
    platform::Engine& engine = nodes.engine();
    platform::Scene& scene = engine.scene();
    DataNode u = root.child("UIManeger");
    u.expectObject();
    UIManegerSection uv;
    readFields(u, kUIManegerFields, uv);

    // The hint showing the pull gesture: world objects, a hand and the dots of its flight.
    DataNode h = u.child("helpHint");
    h.expectObject();
    HelpHintSection hv;
    readFields(h, kHelpHintFields, hv);
    GameObject& help = scene.createObject("Help hint");
    {
        auto& hint = help.addComponent<HelpHint>();
        GameObject& hand = scene.createObject("Hand", &help);
        auto& sr = hand.addComponent<platform::SpriteRenderer>();
        sr.sprite = nodes.sprite(hv.sprite, h.path() + ".sprite");
        sr.color = hv.color;
        sr.sortingOrder = hv.sortingOrder;
        hint._fingertip = hv.fingertip;
        hint._hand = &hand;
        hint._handRenderer = &sr;
        // Taken from the renderer after the designer's colour is set, so _handAlpha is the alpha
        // the hand is built with.
        hint._handAlpha = sr.color.a;
        // A row of dots under the hint: the pull's track or the flight's dots.
        auto row = [&](const char* key, auto& fields, HintDotsSection& v, const char* name,
                       std::vector<platform::SpriteRenderer*>& renderers, bool shrinking) {
            // Returns false when the key holds no object, and the caller then leaves the hint's
            // alpha and spacing as they were. A count of 0 or less still returns true, with no
            // dots made.
            DataNode d = h.child(key);
            if (!d.expectObject()) return false;
            readFields(d, fields, v);
            const platform::Sprite* dot = nodes.sprite(v.sprite, d.path() + ".sprite");
            for (int32_t k = 0; k < v.count; ++k) {
                GameObject& o = scene.createObject(name + std::to_string(k), &help);
                // Each flight dot a little smaller than the one before, as the aim's own are.
                float sk = shrinking ? v.scale * (1 - 0.05f * static_cast<float>(k)) : v.scale;
                // Shrinking takes 5 percent of the base scale off per dot: at scale 0.4, dot 0 is
                // 0.4 and dot 3 is 0.4 x 0.85 = 0.34. The factor would reach 0 at k = 20, so a
                // shrinking row has room for 20 dots.
                o.setLocalScale({sk, sk, 1});
                auto& r = o.addComponent<platform::SpriteRenderer>();
                r.sprite = dot;
                r.color = v.color;
                r.sortingOrder = v.sortingOrder;
                renderers.push_back(&r);
            }
            return true;
        };
        HintDotsSection track;
        // Set before row() reads the table into the same struct, so 6 is a starting value and not
        // an override.
        track.count = 6;
        if (row("track", kHintTrackFields, track, "Track ", hint._track, false))
            hint._trackAlpha = track.color.a;
        HintDotsSection dots;
        if (row("dots", kHintDotsFields, dots, "Dot ", hint._dots, true)) {
            hint._dotsAlpha = dots.color.a;
            hint._dotsSpacing = dots.spacing;
        }
    }

    GameObject& canvasObj = scene.createObject("Canvas");
    // 10 puts the menus above the popups' canvas, which starts from 5, unless the data gives other
    // orders.
    addCanvas(canvasObj, u.child("canvas"), 10);
    auto& animator = canvasObj.addComponent<platform::Animator>();
    nodes.controller(animator, "UI", u.path());
    buildElements(nodes, u.child("elements"), canvasObj);

    auto& ui = canvasObj.addComponent<UIManeger>();
    ui._instagramPageLink = uv.instagramPageLink;
    ui._storeHost = uv.storeHost;
    ui._totalTimeForTimer = uv.totalTimeForTimer;
    if (!(ui._totalTimeForTimer > 0))
        nodes.issues().error(u.path() + ".totalTimeForTimer", "must be above 0");
    // A path for messages alone; the lookups go by the element's name. Those names are a contract
    // with the data: an element renamed there has to be renamed here too.
    const std::string p = u.path() + ".elements";
    ui._progressFill = nodes.needComponent<platform::Image>("_progressFill", p);
    ui._timerTxt = nodes.needComponent<platform::Text>("_timerTxt", p);
    ui._uiCanvasRectTransform = canvasObj.getComponent<platform::RectTransform>();
    ui._newRecordVfxPs = nodes.needComponent<platform::ParticleSystem>("_newRecordVfxPs", p);
    ui._scoreTxt = nodes.needComponent<platform::Text>("_scoreTxt", p);
    ui._lossMenuScoreTxt = nodes.needComponent<platform::Text>("_lossMenuScoreTxt", p);
    ui._lossMenuBestScoreTxt = nodes.needComponent<platform::Text>("_lossMenuBestScoreTxt", p);
    ui._lossMenuNewBest = nodes.need("_lossMenuNewBest", p);
    ui._rewardVideoFailedTxt = nodes.needComponent<platform::Text>("_rewardVideoFailedTxt", p);
    ui._rewardVideoFailedWord = nodes.word("loss.videoFailed", p);
    ui._startMenuBest = nodes.need("_startMenuBest", p);
    ui._startMenuBestScoreTxt = nodes.needComponent<platform::Text>("_startMenuBestScoreTxt", p);
    ui._HelpEfect = &help;
    ui._bestRunBtn = nodes.need("_bestRunBtn", p);
    ui._replayBar = nodes.need("_replayBar", p);
    ui._replaySpeedTxt = nodes.needComponent<platform::Text>("_replaySpeedTxt", p);
    ui._replayAsk = nodes.need("_replayAsk", p);
    ui._replayEnd = nodes.need("_replayEnd", p);
    ui._replayEndScoreTxt = nodes.needComponent<platform::Text>("_replayEndScoreTxt", p);
    ui._replayEndDayTxt = nodes.needComponent<platform::Text>("_replayEndDayTxt", p);
    ui._replayPlayDayBtn = nodes.need("_replayPlayDayBtn", p);
    // Index 0 takes the word of replay.speed1 and index 1 that of replay.speed2, so an index is
    // one below the number in the key.
    ui._replaySpeedWords[0] = nodes.word("replay.speed1", p);
    ui._replaySpeedWords[1] = nodes.word("replay.speed2", p);
    ui._pauseBtn = nodes.needComponent<platform::Button>("_pauseBtn", p);
    ui._soundBtnImg = nodes.needComponent<platform::Image>("_soundBtnImg", p);
    ui._vibrationBtnImg = nodes.needComponent<platform::Image>("_vibrationBtnImg", p);
    ui._musicBtnImg = nodes.needComponent<platform::Image>("_musicBtnImg", p);
    ui._soundBtnImgShodow = nodes.needComponent<platform::Image>("_soundBtnImgShodow", p);
    ui._vibrationBtnImgShodow = nodes.needComponent<platform::Image>("_vibrationBtnImgShodow", p);
    ui._musicBtnImgShodow = nodes.needComponent<platform::Image>("_musicBtnImgShodow", p);
    // Joins the section's path and the key, so a message about a wrong name points at the key in
    // the data and not at the sprite.
    auto sprite = [&](const char* key, const std::string& name) {
        return nodes.sprite(name, u.path() + "." + key);
    };
    ui._soundBtnOnStatusSp = sprite("soundBtnOnStatusSp", uv.soundBtnOnStatusSp);
    ui._soundBtnOffStatusSp = sprite("soundBtnOffStatusSp", uv.soundBtnOffStatusSp);
    ui._musicBtnOnStatusSp = sprite("musicBtnOnStatusSp", uv.musicBtnOnStatusSp);
    ui._musicBtnOffStatusSp = sprite("musicBtnOffStatusSp", uv.musicBtnOffStatusSp);
    ui._vibrationBtnOnStatusSp = sprite("vibrationBtnOnStatusSp", uv.vibrationBtnOnStatusSp);
    ui._vibrationBtnOffStatusSp = sprite("vibrationBtnOffStatusSp", uv.vibrationBtnOffStatusSp);
    // buildDaily and buildBoard get the same canvas object. out.ui is set only after both have
    // run, so neither can count on it.
    buildDaily(nodes, u, canvasObj, out);
    buildBoard(nodes, u, canvasObj, out);
    // Comes after the elements, daily and board steps, so buttons made by them are there when the
    // target is set. The target is the canvas object, where UIManeger sits.
    nodes.setButtonTarget(canvasObj);
    out.ui = &ui;
    out.dragArea = nodes.need("dragArea", p);

    // Score popups: their own canvas, under the menus.
    DataNode pop = root.child("ScoreReceiveVFXManeger");
    pop.expectObject();
    PopupsSection pv;
    readFields(pop, kPopupsFields, pv);
    GameObject& popCanvas = scene.createObject("Popups");
    addCanvas(popCanvas, pop.child("canvas"), 5);
    auto& popups = popCanvas.addComponent<ScoreReceiveVFXManeger>();
    platform::Template t = scene.createTemplate("Score popup");
    {
        DataNode tn = pop.child("template");
        GameObject& r = *t.root();
        auto& rt = r.addComponent<platform::RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};     // anchored position = canvas units
        r.addComponent<platform::CanvasGroup>();  // the show animations fade it out
        // The size starts as the rect's own and is written back after the read. When the template
        // isn't an object, the rect keeps its size and no animator or children are made, but the
        // component below is still added, with the section struct's own margin and scale.
        PopupTemplateSection tv{rt.sizeDelta};
        if (tn.expectObject()) {
            readFields(tn, kPopupTemplateFields, tv);
            rt.sizeDelta = tv.size;
            nodes.controller(r.addComponent<platform::Animator>(), tv.animator, tn.path());
            buildElements(nodes, tn.child("children"), r);
        }
        auto& vfx = r.addComponent<ScoreReceiveVFX>();
        vfx._screenMargin = tv.screenMargin;
        vfx._linesPeakScale = tv.linesPeakScale;
        const std::string tp = pop.path() + ".template";
        // These names are those of the template's own children, so the lookups have to follow
        // buildElements above. The path differs from the menus' so that messages lead to the
        // template.
        vfx._totalReceiveScoreTxt =
            nodes.needComponent<platform::Text>("_totalReceiveScoreTxt", tp);
        vfx._excellentTxt = nodes.needComponent<platform::Text>("_excellentTxt", tp);
        vfx._jumpTxt = nodes.needComponent<platform::Text>("_jumpTxt", tp);
        vfx._ringVfxImg = nodes.needComponent<platform::Image>("_ringVfxImg", tp);
        vfx._excellentWord = nodes.word("popup.excellent", tp);
        vfx._excellentManyWord = nodes.word("popup.excellentMany", tp);
        vfx._jumpWord = nodes.word("popup.jump", tp);
        vfx._jumpManyWord = nodes.word("popup.jumpMany", tp);
    }
    popups.ScoreReceiveVFXTemplate = t;
    out.popups = &popups;
}

// Makes the audio, advertising and guard-hit objects, each from its own section. It has to run
// after buildInterface, because the advertising pictures and texts are elements of the menu
// canvas.
void buildServices(NodeBuilder& nodes, const DataNode& root, GameScene& out) {
    platform::Engine& engine = nodes.engine();
    platform::Scene& scene = engine.scene();

    DataNode a = root.child("AudioAndVibrationManeger");
    a.expectObject();
    GameObject& audioObj = scene.createObject("Audio");
    auto& audio = audioObj.addComponent<AudioAndVibrationManeger>();
    readFields(a, kAudioFields, audio);
    if (!(audio._deltaOfLerpToPlayAndStop > 0))
        nodes.issues().error(a.path() + ".deltaOfLerpToPlayAndStop",
                             "must be above 0, or music fades never end");
    if (DataNode list = a.child("sounds"); list.expectArray()) {
        for (size_t i = 0; i < list.size(); ++i) {
            DataNode s = list.at(i);
            // An entry that isn't an object is skipped and the rest of the list is still read.
            if (!s.expectObject()) continue;
            // Made afresh for each entry, so nothing carries over from the sound before and the
            // name can be moved out.
            SoundSection sv;
            readFields(s, kSoundFields, sv);
            Sound sound;
            sound.name = std::move(sv.name);
            sound.audioType = sv.audioType;
            // The lookup depends on the clip mode buildGameScene has set on `nodes`: loaded clips
            // with pixels, checked ones without.
            sound.clip = nodes.clip(sv.clip, s.path() + ".clip");
            sound.volume = sv.volume;
            sound.pitch = sv.pitch;
            sound.loop = sv.loop;
            sound.playOnStart = sv.playOnStart;
            audio._sounds.push_back(std::move(sound));
        }
    }
    out.audio = &audio;

    DataNode d = root.child("AdsManeger");
    d.expectObject();
    GameObject& adsObj = scene.createObject("Ads");
    auto& ads = adsObj.addComponent<AdsManeger>();
    readFields(d, kAdsFields, ads);
    // The path of the menu's elements and not of the ads section, since that is where these names
    // are written in the data.
    const std::string p = root.child("UIManeger").path() + ".elements";
    ads._adIcon = nodes.needComponent<platform::RawImage>("_adIcon", p);
    ads._adChoicesIcon = nodes.needComponent<platform::RawImage>("_adChoicesIcon", p);
    ads._adMainImage = nodes.needComponent<platform::RawImage>("_adMainImage", p);
    ads._adHeadline = nodes.needComponent<platform::Text>("_adHeadline", p);
    ads._adCallToAction = nodes.needComponent<platform::Text>("_adCallToAction", p);
    ads._adAdvertiser = nodes.needComponent<platform::Text>("_adAdvertiser", p);
    out.ads = &ads;
    // What the simulated network's full-screen test ads say, in the player's language.
    {
        const std::string w = d.path();
        platform::AdScreenWords words;
        // Pairs a word's key with the field it fills, through pointers into `words`. They are used
        // in the loop and not after the move that follows.
        const std::pair<const char*, std::string*> keys[] = {
            {"adScreen.badge", &words.badge},
            {"adScreen.title", &words.title},
            {"adScreen.rewardedTitle", &words.rewardedTitle},
            {"adScreen.interstitialUnit", &words.interstitialUnit},
            {"adScreen.rewardedUnit", &words.rewardedUnit},
            {"adScreen.advertiser", &words.advertiser},
            {"adScreen.standIn", &words.standIn},
            {"adScreen.back", &words.back},
            {"adScreen.rewardIn", &words.rewardIn},
            {"adScreen.earned", &words.earned},
            {"adScreen.collect", &words.collect},
            {"adScreen.lost", &words.lost},
        };
        for (const auto& [key, word] : keys) *word = nodes.word(key, w);
        engine.assets().add<platform::AdScreenWords>("adScreen", std::move(words));
    }

    DataNode v = root.child("VFXManeger");
    v.expectObject();
    VFXManegerSection vv;
    readFields(v, kVFXManegerFields, vv);
    GameObject& vfxObj = scene.createObject("Guard hit burst");
    auto& ps = vfxObj.addComponent<platform::ParticleSystem>();
    // The burst is set up on the same object that carries VFXManeger, which gets a pointer to it
    // below.
    nodes.burst(ps, v.child("burst"));
    auto& vfx = vfxObj.addComponent<VFXManeger>();
    vfx._ballToGuardVFX = &ps;
    out.vfx = &vfx;
}

}  // namespace ringshot
