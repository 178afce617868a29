// The player's words: every text drawn comes from the language's table, the language is the
// device's (or --lang), and every word can be drawn with the baked font.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/ads/AdsManeger.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/level/LevelDesigner.h"
#include "platform/ads.h"
#include "platform/assets.h"
#include "platform/content/font_loader.h"
#include "platform/font.h"
#include "platform/headless.h"
#include "platform/language.h"
#include "platform/ui.h"
#include "scene/GameScene.h"

namespace {

using Table = std::map<std::string, std::string>;

// Loads the game's default data files, failing the test on an error. EXPECT is used because ASSERT
// needs a function returning void. The animations are handed out only when the caller passes a
// place for them.
nlohmann::json shippedData(nlohmann::json* animations = nullptr) {
    nlohmann::json data, anims;
    platform::DataIssues issues;
    EXPECT_TRUE(ringshot::loadGameData(ringshot::defaultDataFiles(), data, anims, issues));
    if (animations) *animations = anims;
    return data;
}

// Scores, timers and "+N" are numbers, not words.
bool isNumber(const std::string& s) {
    // A leading plus is skipped, so "12" and "+5" are numbers. An empty string and a lone "+" have
    // no digit left and are not; nor are "-5" and "1.5".
    size_t i = !s.empty() && s[0] == '+' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Visits the object first and then its children, depth first. It makes no test of its own for
// whether an object is shown.
void eachText(platform::GameObject& o, const std::function<void(platform::Text&)>& visit) {
    if (auto* t = o.getComponent<platform::Text>()) visit(*t);
    for (platform::GameObject* c : o.children()) eachText(*c, visit);
}

// The parameter is a language code, so each TEST_P below runs once per language.
class Words : public ::testing::TestWithParam<const char*> {};

TEST_P(Words, EveryTextTheSceneDrawsIsAWordOfTheTableOrANumber) {
    const std::string language = GetParam();
    nlohmann::json animations;
    const nlohmann::json data = shippedData(&animations);
    const Table table = data["Words"][language].get<Table>();
    // The scene's texts carry words, not keys, so they are looked up among the table's values.
    std::set<std::string> words;
    for (const auto& [key, word] : table) words.insert(word);

    platform::HeadlessRuntime rt;
    platform::DataIssues issues;
    ringshot::SceneContent content;
    // Only the language under test is asked for, and the scene must report that same one below.
    content.languages = {language};
    ringshot::GameScene scene =
        ringshot::buildGameScene(rt.engine(), data, animations, issues, content);
    ASSERT_TRUE(issues.ok()) << testing::PrintToString(issues.errors);
    EXPECT_TRUE(issues.warnings.empty()) << testing::PrintToString(issues.warnings);
    EXPECT_EQ(scene.language, language);
    rt.runSeconds(1);

    // Bonus lines in every form: counts of one, and of two or more after their prefix.
    platform::GameObject& ring = *scene.levelDesigner->target;
    // The last two numbers are the counts of the excellent and jump bonuses. 1 and 0 give the
    // single excellent word, 3 and 1 the counted excellent line with the single jump word, and 0
    // and 2 the counted jump line.
    scene.popups->ShowNewScoreReceiveVFX(ring, platform::Color::white(), 2, 1, 0);
    scene.popups->ShowNewScoreReceiveVFX(ring, platform::Color::white(), 6, 3, 1);
    scene.popups->ShowNewScoreReceiveVFX(ring, platform::Color::white(), 3, 0, 2);
    rt.frame();
    // A counted line is one text, prefix and number together, so it is in no table and must be
    // added to the allowed words.
    const std::string many = table.at("popup.excellentMany") + "3";
    const std::string jumps = table.at("popup.jumpMany") + "2";
    words.insert({many, jumps});

    // The native ad's texts are the advertiser's, in the ad's own language.
    const std::set<const platform::Text*> advert = {
        scene.ads->_adHeadline, scene.ads->_adCallToAction, scene.ads->_adAdvertiser};
    std::set<std::string> seen;
    int texts = 0;
    for (platform::GameObject* root : rt.engine().scene().roots())
        eachText(*root, [&](platform::Text& t) {
            // Counted before anything is filtered out, so the check after the walk fails if the
            // walk found hardly any texts.
            ++texts;
            const std::string& s = t.text();
            if (s.empty() || isNumber(s) || advert.count(&t)) return;
            seen.insert(s);
            EXPECT_TRUE(words.count(s)) << "\"" << s << "\" on " << t.gameObject().name
                                        << " is not a word of Words." << language;
        });
    EXPECT_GT(texts, 20);
    // The full-screen test ads speak the player's language too.
    const auto* ad = rt.engine().assets().get<platform::AdScreenWords>("adScreen");
    // These words are read from an asset, not from Text components, so they are compared one by
    // one.
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->title, table.at("adScreen.title"));
    EXPECT_EQ(ad->back, table.at("adScreen.back"));
    EXPECT_EQ(ad->rewardIn, table.at("adScreen.rewardIn"));
    // The walk only proves that what is drawn is in the table. This is the other direction: these
    // words must really have turned up, or a popup that never appeared would pass unnoticed.
    for (const std::string& shown : {table.at("popup.excellent"), table.at("popup.jump"), many,
                                     jumps, table.at("loss.continue"), table.at("about.text")})
        EXPECT_TRUE(seen.count(shown)) << shown;
}

// The instances are registered as Languages/Words, apart from the plain Words suite of the TEST
// below.
INSTANTIATE_TEST_SUITE_P(Languages, Words, ::testing::Values("en", "tr"));

TEST(Words, TheTurkishBonusLinesAreTheDesignsAndEveryTableHasTheSameKeys) {
    const nlohmann::json data = shippedData();
    const Table tr = data["Words"]["tr"].get<Table>();
    EXPECT_EQ(tr.at("popup.excellent"), "Harika!");
    // The prefix ends in a space because the count is appended straight to it: a count of 3 reads
    // "Efsane! × 3".
    EXPECT_EQ(tr.at("popup.excellentMany"), "Efsane! \u00D7 ");
    EXPECT_EQ(tr.at("popup.jump"), "Vaov!");
    EXPECT_EQ(tr.at("popup.jumpMany"), "Vaaov!!! \u00D7 ");

    // Every character of every word has a glyph in the font the build bakes.
    platform::Assets assets;
    platform::DataIssues issues;
    // The font is read from the build directory, so the content must have been baked before this
    // test runs.
    const platform::Font* font =
        platform::loadBakedFont(RINGSHOT_BINARY_DIR "/content/font-main.png",
                                RINGSHOT_BINARY_DIR "/content/font-main.json", assets, issues);
    ASSERT_TRUE(font);
    const Table en = data["Words"]["en"].get<Table>();
    for (const auto& [language, words] : data["Words"].items()) {
        const Table table = words.get<Table>();
        // Equal sizes here and every key found in English below together mean the key sets are
        // identical, as a map holds each key once.
        EXPECT_EQ(table.size(), en.size()) << language;
        for (const auto& [key, word] : table) {
            EXPECT_TRUE(en.count(key)) << language << "." << key;
            for (size_t i = 0; i < word.size();) {
                const auto b = static_cast<unsigned char>(word[i]);
                // The first byte of a UTF-8 character tells its length, and the mask keeps the
                // bits it contributes. For × the bytes are C3 97: n is 2, C3 & 1F is 3, and 3 << 6
                // | 17 (hex) gives D7.
                const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                uint32_t cp = n == 1 ? b : b & (0x7Fu >> n);
                for (int k = 1; k < n; ++k)
                    cp = (cp << 6) | (static_cast<unsigned char>(word[i + k]) & 0x3Fu);
                i += n;
                // A line feed breaks the line and is not drawn, so it needs no glyph.
                if (cp == '\n') continue;
                // The test ads' screen draws these marks itself.
                if (key.starts_with("adScreen.") && (cp == 0xB7 || cp == 0x2014)) continue;
                EXPECT_TRUE(font->find(cp))
                    << language << "." << key << ": U+" << std::hex << cp << " has no glyph";
            }
        }
    }
}

// The game binary's language, from its environment or --lang, as its state reports it.
std::string languageOf(const std::string& environment, const std::string& args) {
    // The inherited locale variables are removed first, so the machine's own language cannot
    // decide the result. Error output is merged in, so a refusal can be read from the returned
    // text.
    const std::string cmd = "echo state | env -u LC_ALL -u LC_MESSAGES -u LANG " + environment +
                            " " RINGSHOT_BINARY_DIR "/ringshot --headless --seed 1 " + args +
                            " 2>&1";
    std::string out;
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
        ::pclose(f);
    }
    const size_t at = out.find("state: ");
    // Returning the whole output makes a failed comparison show what the game said, and lets the
    // refused --lang case search for its message.
    if (at == std::string::npos) return "no state: " + out;
    // The JSON starts after the 7 characters of "state: " and ends before the line feed. With at
    // 10 and the line feed at 50, that is 33 characters from 17.
    const auto state = nlohmann::json::parse(out.substr(at + 7, out.find('\n', at) - at - 7));
    return state.value("language", "");
}

TEST(Language, TheCommandLineTakesTheEnvironmentsLanguageUnlessToldOtherwise) {
    EXPECT_EQ(languageOf("", ""), "en");
    EXPECT_EQ(languageOf("LANG=tr_TR.UTF-8", ""), "tr");
    // LC_ALL outranks LANG, and the C locale gives English. In the next case LC_MESSAGES outranks
    // LANG too.
    EXPECT_EQ(languageOf("LANG=tr_TR.UTF-8 LC_ALL=C", ""), "en");
    EXPECT_EQ(languageOf("LANG=en_GB.UTF-8 LC_MESSAGES=tr_TR.UTF-8", ""), "tr");
    EXPECT_EQ(languageOf("LANG=de_DE.UTF-8", ""), "en");
    EXPECT_EQ(languageOf("LANG=en_US.UTF-8", "--lang tr"), "tr");
    EXPECT_EQ(languageOf("LANG=tr_TR.UTF-8", "--lang en-GB"), "en");
    // A well-formed code for a language the game lacks falls back to English, while the malformed
    // one below is refused with a message.
    EXPECT_EQ(languageOf("", "--lang fr"), "en");
    EXPECT_NE(languageOf("", "--lang 'not a tag'").find("--lang needs a language code"),
              std::string::npos);
}

}  // namespace
