// The game in a web page (Emscripten). The shipped data and the baked font are in the page's
// file system (/assets, /content); the browser's services stand in for the desktop's. main()
// reads the data and places the sprites and returns; the font, the scene, then the pixels of the
// sprites the scene shows at first follow as tasks of their own, then the browser's frame loop
// starts. The other sprites are drawn after the first frame, or at once when a frame needs one
// sooner. The game lives as long as the page.
#include "app/web/WebGame.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/board/DailyBoard.h"
#include "game/daily/DailyRun.h"
#include "game/effects/ColourSymbols.h"
#include "game/level/LevelDesigner.h"
#include "platform/ads.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/content/font_loader.h"
#include "platform/content/raster.h"
#include "platform/content/synth.h"
#include "platform/openal/openal_audio.h"
#include "platform/particles.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "platform/web/late_audio.h"
#include "platform/web/web_app.h"
#include "platform/web/web_browser.h"
#include "platform/web/web_settings.h"
#include "scene/GameScene.h"
#include "scene/Watch.h"

namespace {

int fail(const std::string& message) {
    ringshot_web_notify("error", message.c_str());
    return 1;
}

}  // namespace

WebGame* game = nullptr;  // never freed: the page ends the program

namespace {

// Start-up in steps, each its own task, so the loading screen can show how far it got between
// them. The sounds are made after the first frame, one a task.
void step(const char* name, double since, double progress) {
    char detail[64];
    std::snprintf(detail, sizeof detail, "%s %.1f %.2f", name, emscripten_get_now() - since,
                  progress);
    ringshot_web_notify("step", detail);
}

void makeNextClip(void*) {
    WebGame& g = *game;
    const nlohmann::json& clips = g.clipRecipes;
    if (g.nextClip >= clips.size()) {
        step("sounds", g.clipsStarted, 1);
        return;
    }
    auto it = std::next(clips.begin(), static_cast<std::ptrdiff_t>(g.nextClip++));
    platform::DataIssues issues;
    auto made = platform::synthesizeClip(it.key(), it.value(), issues, "Clips." + it.key());
    for (const auto& w : issues.warnings) g.engine->log().warning(w);
    for (const auto& e : issues.errors) g.engine->log().error(e + " (plays as silence)");
    if (made) {
        // In place: the scene's sources point at this clip.
        auto* clip = g.engine->assets().get<platform::AudioClip>(it.key());
        *clip = std::move(*made);
        if (g.sound) g.sound->preload(*clip);
        g.lateSound->ready(*clip);
    }
    emscripten_async_call(makeNextClip, nullptr, 0);
}

void addSpriteOf(const platform::Component& c, std::vector<std::string>& names) {
    const platform::Sprite* sprite = nullptr;
    if (auto* r = dynamic_cast<const platform::SpriteRenderer*>(&c))
        sprite = r->sprite;
    else if (auto* i = dynamic_cast<const platform::Image*>(&c))
        sprite = i->sprite;
    else if (auto* p = dynamic_cast<const platform::ParticleSystem*>(&c))
        sprite = p->sprite;
    if (sprite) names.push_back(sprite->name);
}

void addSpritesOfTree(const platform::GameObject& o, std::vector<std::string>& names) {
    for (const auto& c : o.components()) addSpriteOf(*c, names);
    for (const platform::GameObject* child : o.children()) addSpritesOfTree(*child, names);
}

// The sprites the first frame is likely to show: those of the scene's active renderers, images
// and particles, and of the level it lays out then (its targets and their symbols).
std::vector<std::string> spritesInSight(const WebGame& g) {
    std::vector<std::string> names;
    const platform::Scene& scene = g.engine->scene();
    for (const platform::Component* c : scene.allComponents())
        if (c->enabled && c->gameObject().activeInHierarchy()) addSpriteOf(*c, names);
    if (g.scene.levelDesigner && g.scene.levelDesigner->targetTemplate)
        addSpritesOfTree(*g.scene.levelDesigner->targetTemplate.root(), names);
    if (const auto* symbols = scene.findComponent<ColourSymbols>())
        for (const platform::Sprite* s : symbols->_symbols)
            if (s) names.push_back(s->name);
    return names;
}

platform::RasterOptions spriteOptions(const char* atlas) {
    platform::RasterOptions o;
    o.resolutionScale = ringshot::SceneContent{}.spriteResolution;
    o.powerOfTwo = false;
    o.atlasName = atlas;
    return o;
}

// The late sprites a few milliseconds a task, so touches are answered in between; then the
// sounds.
void drawSomeLateSprites(void*) {
    WebGame& g = *game;
    const double t = emscripten_get_now();
    bool more = g.lateSprites.has_value();
    while (more && emscripten_get_now() - t < 8) more = g.lateSprites->drawNext();
    if (more) {
        emscripten_async_call(drawSomeLateSprites, nullptr, 0);
        return;
    }
    step("sprites-late", g.lateStarted, 1);
    g.clipsStarted = emscripten_get_now();
    emscripten_async_call(makeNextClip, nullptr, 0);
}

// A frame about to show a sprite not drawn yet: drawn now.
void beforeDraw(const platform::DrawList& list) {
    WebGame& g = *game;
    if (!g.lateSprites || g.lateSprites->drawn()) return;
    const platform::Texture* late = &g.lateSprites->texture();
    for (const auto* quads : {&list.world, &list.ui})
        for (const platform::DrawQuad& q : *quads)
            if (q.texture == late) return g.lateSprites->draw();
}

// Sound if the browser has Web Audio; it starts at the player's first touch. Then the late
// sprites.
void openSound(void*) {
    WebGame& g = *game;
    std::string warning;
    g.sound = platform::OpenALAudioDevice::open(warning);
    if (!g.sound) g.log.warning(warning);
    g.lateSound->open(g.sound.get());
    g.lateStarted = emscripten_get_now();
    emscripten_async_call(drawSomeLateSprites, nullptr, 0);
}

void afterFirstFrame() { emscripten_async_call(openSound, nullptr, 0); }

// The sprites the scene shows at first in one atlas, drawn now, the others in another, drawn
// after the first frame.
void drawSprites(void*) {
    WebGame& g = *game;
    const double t = emscripten_get_now();
    const size_t errors = g.issues.errors.size();
    const std::vector<std::string> seen = spritesInSight(g);
    std::vector<platform::sprite_recipe::Recipe> first, late;
    for (auto& r : g.spriteRecipes)
        (std::find(seen.begin(), seen.end(), r.name) != seen.end() ? first : late)
            .push_back(std::move(r));
    g.spriteRecipes.clear();
    g.firstSprites.emplace(std::move(first), g.engine->assets(), g.issues,
                           spriteOptions("sprites"));
    g.lateSprites.emplace(std::move(late), g.engine->assets(), g.issues,
                          spriteOptions("sprites-late"));
    if (g.issues.errors.size() > errors) {
        for (size_t i = errors; i < g.issues.errors.size(); ++i)
            g.engine->log().error(g.issues.errors[i]);
        fail(g.issues.errors[errors]);
        return;
    }
    g.firstSprites->draw();
    step("sprites", t, 0.95);
    g.app->start();
    ringshot_web_notify("ready", nullptr);
}

// A word of the player's language (English when it has none).
std::string word(const WebGame& g, const char* key) {
    const nlohmann::json& words = g.data["Words"];
    for (const std::string& lang : {g.scene.language, std::string("en")})
        if (words.contains(lang) && words[lang].contains(key) && words[lang][key].is_string())
            return words[lang][key].get<std::string>();
    return key;
}

// The shared run of ?run=TEXT, read once. (The sender's side writes it; the receiver only
// reads it here.)
std::optional<std::string> sharedRunParameter() { return platform::pageQuery("run"); }

// A shared run that cannot be played says why and the game starts as the link's day alone
// would; a good one waits for the first frame and the day is offered after it.
void checkSharedRun(WebGame& g) {
    platform::Replay r;
    std::string detail;
    const ringshot::SharedRunProblem problem = ringshot::checkSharedRun(
        g.sharedDate, g.sharedText, watchSources(g), daily::todayUtc(), r, &detail);
    if (problem == ringshot::SharedRunProblem::None) {
        g.sharedRun = std::move(r);
        g.dailyDate.reset();
        return;
    }
    const char* key = ringshot::sharedRunWord(problem);
    g.engine->log().warning(std::string("?run=: ") + key + (detail.empty() ? "" : ": " + detail));
    g.sharedText.clear();
    if (g.scene.daily) g.scene.daily->sharedRunNotice = word(g, key);
    platform::dropPageQuery("run");
}

void startWatch(WebGame& g, platform::Replay r, ringshot::Watch::Kind kind) {
    std::string why;
    if (!g.watch.start(std::move(r), kind, watchSources(g), why))
        g.engine->log().warning("watch: " + why);
    else if (kind == ringshot::Watch::Kind::Shared)
        g.watch.setSpeed(2);
}

// The board's name entry is the page's own input, over the game: its words are the game's.
void askName(WebGame& g, const std::string& problem) {
    DailyBoard& b = *g.scene.board;
    ringshot_web_ask_name(word(g, "board.nameAsk").c_str(), b.name().c_str(), problem.c_str(),
                          word(g, "board.nameOk").c_str(), word(g, "board.nameCancel").c_str());
    g.nameAsked = true;
}

void boardFrame(WebGame& g) {
    DailyBoard* b = g.scene.board;
    if (!b || !b->shown()) return;
    g.http.pump();
    if (ringshot_web_online_again()) b->networkBack();
    if (b->askingName() && !g.nameAsked) askName(g, "");
    if (!g.nameAsked) return;
    if (!b->askingName()) {
        ringshot_web_ask_name(nullptr, nullptr, nullptr, nullptr, nullptr);
        g.nameAsked = false;
        return;
    }
    int cancelled = 0;
    char* name = ringshot_web_name_answer(&cancelled);
    if (cancelled) b->back();
    if (!name) return;
    b->giveName(name);
    std::free(name);
    if (b->askingName()) askName(g, word(g, "board.nameBad"));
}

void afterFrame() {
    WebGame& g = *game;
    boardFrame(g);
    if (g.watch.active()) {
        if (!g.watch.leaveAsked()) return;
        const std::optional<daily::Date> day = g.watch.takePlayDay();
        g.watch.leave();
        g.watchSprites.reset();
        if (day && g.scene.daily) {
            g.scene.daily->fixedDate = day;
            g.scene.daily->begin();
        }
        return;
    }
    g.run.afterFrame(g.scene, *g.engine);
    g.keeper.afterFrame(g.scene, *g.engine, g.run);
    const bool lost = g.scene.ui && g.scene.ui->_isLossMenuShowed;
    if (lost && !g.lossSeen) {
        platform::Replay ended = g.run.finish(g.scene, *g.engine);
        if (!g.bestRun || ended.score > g.bestRun->score) g.bestRun = std::move(ended);
    }
    g.lossSeen = lost;
    g.interlude->afterLiveFrame();
    if (g.sharedRun) {
        platform::Replay r = std::move(*g.sharedRun);
        g.sharedRun.reset();
        startWatch(g, std::move(r), ringshot::Watch::Kind::Shared);
        return;
    }
    if (!g.watchAsked) return;
    const UIManeger::WatchAsk a = *g.watchAsked;
    g.watchAsked.reset();
    platform::Replay r;
    if (a == UIManeger::WatchAsk::ThisRun) {
        r = g.run.finish(g.scene, *g.engine);
    } else if (!ringshot::storedBestRun(*g.settings, r)) {
        if (!g.bestRun) return;
        r = *g.bestRun;
    }
    startWatch(g, std::move(r),
               a == UIManeger::WatchAsk::ThisRun ? ringshot::Watch::Kind::ThisRun
                                                 : ringshot::Watch::Kind::BestRun);
}

void buildScene(void*) {
    WebGame& g = *game;
    platform::Engine& engine = *g.engine;
    platform::DataIssues& issues = g.issues;
    double t = emscripten_get_now();
    if (const platform::Font* font = platform::loadBakedFont(
            "/content/font-main.png", "/content/font-main.json", engine.assets(), issues))
        engine.ui().setDefaultFont(font);
    step("font", t, 0.45);

    t = emscripten_get_now();
    ringshot::SceneContent content;
    content.pixels = true;
    content.font = false;  // loaded above, as a step of its own
    if (char* languages = ringshot_web_languages()) {
        std::string list = languages;
        std::free(languages);
        for (size_t start = 0; start <= list.size();) {
            const size_t comma = std::min(list.find(',', start), list.size());
            if (comma > start) content.languages.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
    }
    g.scene = ringshot::buildGameScene(engine, g.data, g.animations, issues, content);
    for (const auto& w : issues.warnings) engine.log().warning(w);
    if (!issues.ok()) {
        for (const auto& e : issues.errors) engine.log().error(e);
        fail(issues.errors[0]);
        return;
    }
    if (!g.sharedText.empty()) checkSharedRun(g);
    g.start.daily = g.dailyDate;
    g.run.setStart(g.start);
    if (g.scene.ui) g.scene.ui->_watchRequest = [](UIManeger::WatchAsk a) { game->watchAsked = a; };
    if (DailyRun* d = g.scene.daily) {
        d->fixedDate = g.dailyDate;
        d->badLink = g.badDailyLink;
        d->_link = platform::pageAddress();  // a result links to this very page
    }
    platform::WebOptions options;
    options.ads = &g.ads;
    options.onFirstFrame = afterFirstFrame;
    options.beforeDraw = beforeDraw;
    g.interlude = std::make_unique<ringshot::GameInterlude>(g.watch, engine);
    g.interlude->onLeave = [] {};  // left after the frame, where the page's steps are
    if (DailyBoard* b = g.scene.board) {
        b->http = &g.http;
        b->drawsNameEntry = false;  // the page's own input asks it
        g.interlude->setBoard(b, &g.http, [](std::string text) {
            platform::Replay r;
            std::string why;
            if (!platform::decodeReplayText(text, r, why))
                game->engine->log().warning("board: the run cannot be watched: " + why);
            else
                startWatch(*game, std::move(r), ringshot::Watch::Kind::BestRun);
        });
    }
    options.interlude = g.interlude.get();
    options.afterFrame = afterFrame;
    g.app = std::make_unique<platform::WebApp>(engine, options);
    std::string error;
    if (!g.app->open(error)) {
        fail(error);
        return;
    }
    step("scene", t, 0.7);
    emscripten_async_call(drawSprites, nullptr, 0);
}

}  // namespace

int main() {
    const double t = emscripten_get_now();
    // Where the page's file system holds the shipped data.
    setenv("RINGSHOT_ASSETS", "/assets", 1);
    game = new WebGame();
    WebGame& g = *game;
    // ?daily=DATE plays that day's run, as --daily does on the command line. A link cut short
    // or mistyped still opens the game: an ordinary run, with a notice, and the address loses
    // the parameter so a reload does not say it again.
    if (std::optional<std::string> text = platform::pageQuery("daily")) {
        std::string why;
        g.dailyDate = daily::parseDate(*text, &why);
        if (!g.dailyDate) {
            g.log.warning("?daily=: " + why);
            g.badDailyLink = true;
            platform::dropPageQuery("daily");
        }
    }
    if (!ringshot::loadGameData(ringshot::defaultDataFiles(), g.data, g.animations, g.issues))
        return fail(g.issues.errors.empty() ? "the game's data cannot be read"
                                            : g.issues.errors[0]);
    // The hash a replay names is of the data whole, as every front end loads it.
    g.start.dataHash = ringshot::gameDataHash(g.data, g.animations);
    if (std::optional<std::string> run = sharedRunParameter()) {
        g.sharedText = *run;
        g.sharedDate = platform::pageQuery("daily").value_or("");
    }

    g.settings = std::make_unique<platform::WebSettingsStore>(g.storage, g.log);
    // The page's config names its board; kept, so the board still shows on an offline load.
    if (char* board = ringshot_web_board_address()) {
        if (*board) {
            g.settings->setString(DailyBoard::ADDRESS_KEY, board);
            g.settings->save();
        }
        std::free(board);
    }
    g.lateSound = std::make_unique<platform::LateClips>();

    // The game reads the store through this, so its run's replay knows what it read.
    g.settingsRead = std::make_unique<platform::SettingsSnapshot>(*g.settings);
    platform::EngineServices services;
    services.settings = g.settingsRead.get();
    services.app = &g.host;
    services.audio = g.lateSound.get();
    services.ads = &g.ads;
    services.vibrator = &g.vibrator;
    g.engine = std::make_unique<platform::Engine>(services);
    g.start.seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
    g.engine->random().seed(g.start.seed);
    g.start.today = daily::todayUtc();
    g.run.attach(*g.engine, &g.ads, g.settingsRead.get());

    // The sounds are silent until they are made; the scene only needs them to exist.
    if (g.data.contains("Clips")) {
        g.clipRecipes = std::move(g.data["Clips"]);
        g.data.erase("Clips");
        if (g.clipRecipes.is_object())
            for (auto it = g.clipRecipes.begin(); it != g.clipRecipes.end(); ++it) {
                platform::AudioClip silent;
                silent.name = it.key();
                g.engine->assets().add(it.key(), std::move(silent));
            }
    }
    // The scene needs the sprites' sizes, not their pixels: all are placed in one atlas for now,
    // its problems reported when they are placed for good.
    if (g.data.contains("Sprites")) {
        g.spriteData = g.data["Sprites"];
        platform::readSpriteRecipes(g.data["Sprites"], g.issues, "Sprites", g.spriteRecipes);
        platform::DataIssues again;
        platform::SpriteAtlas(g.spriteRecipes, g.engine->assets(), again, spriteOptions("sprites"));
        g.data.erase("Sprites");
    }
    step("data", t, 0.35);
    emscripten_async_call(buildScene, nullptr, 0);
    return 0;
}

ringshot::WatchSources watchSources(WebGame& g) {
    ringshot::WatchSources w;
    w.data = &g.data;
    w.animations = &g.animations;
    w.content.pixels = true;
    w.content.font = false;  // loaded below, from the page's file system
    w.audio = g.sound.get();
    w.dataHash = g.start.dataHash;
    w.live = g.engine.get();
    // The page keeps the sprites' recipes and the sounds outside its data: the playback gets
    // its own atlas of them and copies of the clips made so far.
    w.prepare = [&g](platform::Engine& e, bool pixels) {
        std::vector<platform::sprite_recipe::Recipe> recipes;
        platform::DataIssues issues;
        platform::readSpriteRecipes(g.spriteData, issues, "Sprites", recipes);
        if (pixels) {
            g.watchSprites.emplace(std::move(recipes), e.assets(), issues,
                                   spriteOptions("sprites-watch"));
            g.watchSprites->draw();
            if (const platform::Font* font = platform::loadBakedFont(
                    "/content/font-main.png", "/content/font-main.json", e.assets(), issues))
                e.ui().setDefaultFont(font);
        } else {
            platform::SpriteAtlas(recipes, e.assets(), issues, spriteOptions("sprites-watch"));
        }
        if (const auto* clips = g.engine->assets().all<platform::AudioClip>())
            for (const auto& [name, clip] : *clips) {
                platform::AudioClip copy = *static_cast<const platform::AudioClip*>(clip.get());
                e.assets().add(name, std::move(copy));
            }
        for (const auto& err : issues.errors) g.engine->log().error("watch: " + err);
    };
    return w;
}
