// Colour-blind players: every palette colour has its own symbol on its guard and on the ball,
// the settings switch hides them and is remembered, and the shipped palette's colours stay
// apart for protanopes, deuteranopes and tritanopes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include "game/effects/ColourSymbols.h"
#include "game/level/LevelDesigner.h"
#include "game/play/Ball.h"
#include "game/targets/Rotator.h"
#include "game/targets/Target.h"
#include "platform/headless.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "scenario/scenario.h"
#include "scenario/shipped_scene.h"
#include "scene/DesignerSections.h"
#include "scene/GameScene.h"

namespace {

using Vec3d = std::array<double, 3>;
using Matrix = std::array<Vec3d, 3>;

// Machado, Oliveira and Fernandes (2009), severity 1.0, on linear RGB.
const Matrix kProtanopia = {{{0.152286, 1.052583, -0.204868},
                             {0.114503, 0.786281, 0.099216},
                             {-0.003882, -0.048116, 1.051998}}};
// Each row makes one output channel from linear red, green and blue. A row's weights add up to 1
// (0.367322 + 0.860646 - 0.227968), so white and greys keep their colour.
const Matrix kDeuteranopia = {{{0.367322, 0.860646, -0.227968},
                               {0.280085, 0.672501, 0.047413},
                               {-0.011820, 0.042940, 0.968881}}};
// Weights above 1 and below 0 can push a channel out of range: full red alone gives 1.2555 in the
// first row, which seenLab clamps to 1.
const Matrix kTritanopia = {{{1.255528, -0.076749, -0.178779},
                             {-0.078411, 0.930809, 0.147602},
                             {0.004733, 0.691367, 0.303900}}};
// The identity matrix sends normal vision through the same steps as the simulations.
const Matrix kNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Undoes the sRGB curve, for example 0.5 becomes about 0.214. This has to come before the
// matrices, which are made for linear light.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// sRGB (0 to 1) seen through `m`, in CIELAB (D65).
Vec3d seenLab(platform::Color c, const Matrix& m) {
    const Vec3d lin = {linear(c.r), linear(c.g), linear(c.b)};
    Vec3d rgb{};
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2], 0.0, 1.0);
    // Divides by the white point, which is the sum of the row's weights. White then gives x, y and
    // z of 1, hence a lightness of 100 and no colour; the weights of y already add up to 1.
    const double x = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
    // A cube root with a straight piece near black, where the root would be too steep. Both pieces
    // give 6/29 at the joint, and f(0) = 4/29 makes the lightness of black exactly 0.
    auto f = [](double t) {
        constexpr double d = 6.0 / 29;
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// CIEDE2000 colour difference (Sharma, Wu and Dalal's formulation).
double deltaE2000(const Vec3d& p, const Vec3d& q) {
    constexpr double kPi = 3.14159265358979323846;
    // Hues are kept in degrees, as the formula's constants are, and turned into radians only for
    // the trigonometric calls.
    auto rad = [](double d) { return d * kPi / 180; };
    auto deg = [](double r) { return r * 180 / kPi; };
    const double c1 = std::hypot(p[1], p[2]), c2 = std::hypot(q[1], q[2]);
    const double cm7 = std::pow((c1 + c2) / 2, 7);
    // Stretches the a axis for colours near grey. The factor g is close to 0.5 at no chroma, about
    // 0.146 at a mean chroma of 25, and fades to 0 for strong colours.
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p[1], a2 = (1 + g) * q[1];
    const double c1p = std::hypot(a1, p[2]), c2p = std::hypot(a2, q[2]);
    // Gives a hue from 0 to 360. A pure grey has no hue and gets 0, which the mean hue below
    // relies on.
    auto hue = [&](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        const double h = deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p[2], a1), h2 = hue(q[2], a2);
    // The signed hue step, taken the short way round: from 350 to 10 is -340, which becomes 20. It
    // stays 0 when either colour is grey.
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dL = q[0] - p[0], dC = c2p - c1p;
    // Turns the hue angle into a distance comparable with dL and dC, so the same angle counts for
    // more between strong colours.
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
    const double lm = (p[0] + q[0]) / 2, cm = (c1p + c2p) / 2;
    // With a grey in the pair the plain sum is the right mean, because the grey adds 0 and the
    // other colour's hue remains.
    double hm = h1 + h2;
    if (c1p * c2p != 0) {
        // Hues more than 180 apart are averaged across the zero point: 350 and 10 give 0 rather
        // than 180, and 300 and 20 give 340.
        if (std::fabs(h1 - h2) <= 180)
            hm = (h1 + h2) / 2;
        else
            hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    // An angle that peaks at 30 degrees for a mean hue of 275, in the blues, and fades quickly to
    // either side. It confines the rt term to that region.
    const double theta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double cm7p = std::pow(cm, 7);
    const double rc = 2 * std::sqrt(cm7p / (cm7p + std::pow(25.0, 7)));
    // The weights sl, sc and sh shrink differences the eye notices less. Lightness counts in full
    // at a mean of 50 and less towards black or white.
    const double sl = 1 + 0.015 * (lm - 50) * (lm - 50) / std::sqrt(20 + (lm - 50) * (lm - 50));
    const double sc = 1 + 0.045 * cm, sh = 1 + 0.015 * cm * t;
    // Never positive, as theta lies between 0 and 30. It links the chroma and hue differences, so
    // swapping the sign of one of them changes the result for blues.
    const double rt = -std::sin(rad(2 * theta)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

TEST(ColourVision, TheMeasureIsCiede2000) {
    // Pairs from Sharma, Wu and Dalal's test data.
    struct Case {
        Vec3d a, b;
        double expected;
    };
    // The pairs reach different branches: the first is blue, where rt matters, the second has hues
    // about 184 degrees apart and so wraps round, and the last has a pure grey.
    const Case cases[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 2.5, 0}, {56, -27, -3}, 31.9030},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
    };
    // The tolerance matches the four decimals of the expected values.
    for (const Case& c : cases) EXPECT_NEAR(deltaE2000(c.a, c.b), c.expected, 1e-4);
}

// Any two colours of the palette can be guards of one ring: every pair must stay apart as each
// kind of colour vision sees them. 12 is well past "at a glance" (about 5 to 10).
TEST(ColourVision, TheShippedPalettesColoursStayApartInEverySimulation) {
    constexpr double kApart = 12;
    nlohmann::json data, animations;
    platform::DataIssues issues;
    // Reads the data the game ships with, so a change to the palette there is tested without
    // touching this file.
    ASSERT_TRUE(ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues));
    ringshot::LevelDesignerSection designer;
    ringshot::readFields(platform::rootNode(data, issues).child("LevelDesigner"),
                         ringshot::kLevelDesignerFields, designer);
    const std::vector<platform::Color>& palette = designer.gameObjectsColor;
    // Also keeps the test from passing on nothing: with an empty palette the loops below would
    // compare no colours.
    ASSERT_GE(palette.size(), 4u);
    const std::pair<const char*, const Matrix*> visions[] = {{"normal", &kNormal},
                                                             {"protanopia", &kProtanopia},
                                                             {"deuteranopia", &kDeuteranopia},
                                                             {"tritanopia", &kTritanopia}};
    // The inner loop starts after i, so each pair is compared once per kind of vision: four
    // colours make 6 pairs and 24 comparisons.
    for (const auto& [name, m] : visions)
        for (size_t i = 0; i < palette.size(); ++i)
            for (size_t j = i + 1; j < palette.size(); ++j) {
                const double d = deltaE2000(seenLab(palette[i], *m), seenLab(palette[j], *m));
                EXPECT_GE(d, kApart) << name << ": " << platform::formatColor(palette[i]) << " and "
                                     << platform::formatColor(palette[j]);
            }
    // The old blue and violet, which deuteranopes see as one, fail it.
    const auto blue = *platform::parseColor("#4FA8FF"), violet = *platform::parseColor("#8A7CFF");
    // Checks the test itself: a wrong matrix or a limit set too low could let this pair through.
    EXPECT_LT(deltaE2000(seenLab(blue, kDeuteranopia), seenLab(violet, kDeuteranopia)), kApart);
}

class Symbols : public scenario::ShippedScene {
  protected:
    Symbols() : ShippedScene(5) {}
    // Gives null when the object has no "Symbol" child or the child has no renderer.
    static platform::SpriteRenderer* symbolOn(platform::GameObject& o) {
        platform::GameObject* s = o.find("Symbol");
        return s ? s->getComponent<platform::SpriteRenderer>() : nullptr;
    }
    // Accepts null as not drawn, so a result of symbolOn can be passed straight in. The last
    // condition also covers a parent that is switched off.
    static bool drawn(const platform::SpriteRenderer* r) {
        return r && r->enabled && r->sprite && r->gameObject().activeInHierarchy();
    }
};

// Presses a button only if the player could reach it. A failed assertion leaves this helper, not
// the calling test.
void tap(platform::HeadlessRuntime& rt, const char* handler) {
    platform::Button* b = rt.engine().ui().findReachableButton(handler);
    ASSERT_TRUE(b) << handler << " cannot be reached";
    rt.engine().ui().tapButton(*b);
    // Time for the press to take effect before the test looks or taps again.
    rt.runSeconds(0.5);
}

TEST_F(Symbols, EachGuardShowsItsColoursSymbolUprightAndTheBallShowsTheOneToMatch) {
    rt.frame();
    ASSERT_TRUE(ColourSymbols::instance);
    const ColourSymbols& symbols = *ColourSymbols::instance;
    // The colour at an index of the palette is matched with the symbol at the same index, so a
    // shorter symbol list would be read past its end.
    ASSERT_GE(symbols._symbols.size(), symbols._palette.size());
    // Compares red, green and blue exactly and leaves out alpha. A colour that is not in the
    // palette gives null, which then fails the comparison with a drawn symbol.
    auto symbolOfColour = [&](platform::Color c) -> const platform::Sprite* {
        for (size_t i = 0; i < symbols._palette.size(); ++i)
            if (symbols._palette[i].r == c.r && symbols._palette[i].g == c.g &&
                symbols._palette[i].b == c.b)
                return symbols._symbols[i];
        return nullptr;
    };
    for (double seconds : {4.0, 1.5}) {
        rt.runSeconds(seconds);  // the first ring, then the same a moment later
        Target& target = *scene.levelDesigner->target->getComponent<Target>();
        ASSERT_TRUE(target.activeRotator);
        // A set, so guards sharing a symbol count once: three guards with two symbols give 2
        // against a child count of 3 and fail.
        std::set<const platform::Sprite*> shown;
        // Stays null if the selected guard is not among the ring's children, and the ball's check
        // below then fails.
        const platform::Sprite* selected = nullptr;
        for (platform::GameObject* guard : target.activeRotator->children()) {
            const auto* sr = guard->getComponent<platform::SpriteRenderer>();
            const platform::SpriteRenderer* symbol = symbolOn(*guard);
            ASSERT_TRUE(drawn(symbol)) << guard->name;
            EXPECT_EQ(symbol->sprite, symbolOfColour(sr->color)) << guard->name;
            EXPECT_EQ(symbol->color, sr->color);
            shown.insert(symbol->sprite);
            // Upright, whichever way the guard faces.
            const float r = std::fmod(std::fabs(symbol->gameObject().rotation()), 360.0f);
            // Measures the distance to the nearest full turn, so 359.995 degrees counts as 0.005
            // off upright.
            EXPECT_NEAR(std::min(r, 360 - r), 0, 0.01) << guard->name;
            if (guard == target.activeRotator->getComponent<Rotator>()->selectedGuard)
                selected = symbol->sprite;
        }
        EXPECT_EQ(shown.size(), size_t(target.activeRotator->childCount()));
        const platform::SpriteRenderer* onBall = symbolOn(scene.ball->gameObject());
        ASSERT_TRUE(drawn(onBall));
        EXPECT_EQ(onBall->sprite, selected) << "the ball shows the symbol of the guard to pass";
        // Unlike a guard's symbol, the ball's has one fixed colour: only its shape follows the
        // selected guard.
        EXPECT_EQ(onBall->color, *platform::parseColor("#1B1F3B"));
    }
}

TEST_F(Symbols, TheSettingsSwitchHidesThemAndShowsThemAgain) {
    rt.runSeconds(4);
    // The fallback of -1 tells a setting that was never stored from a stored 0 or 1.
    EXPECT_EQ(rt.engine().settings().getInt(ColourSymbols::SHOW_SYMBOLS, -1), 1)
        << "shown until the player says otherwise, and stored at once";
    tap(rt, "SettingBtnClick");
    tap(rt, "ColourSymbolsBtnClick");
    EXPECT_EQ(rt.engine().settings().getInt(ColourSymbols::SHOW_SYMBOLS, -1), 0);
    // Checked with the settings menu still open: the symbols must vanish on the press, without a
    // new level.
    EXPECT_FALSE(drawn(symbolOn(scene.ball->gameObject())));
    for (platform::GameObject* guard :
         scene.levelDesigner->target->getComponent<Target>()->activeRotator->children())
        EXPECT_FALSE(drawn(symbolOn(*guard)));
    tap(rt, "ColourSymbolsBtnClick");
    EXPECT_EQ(rt.engine().settings().getInt(ColourSymbols::SHOW_SYMBOLS, -1), 1);
    EXPECT_TRUE(drawn(symbolOn(scene.ball->gameObject())));
}

// Not built on the fixture, since it needs two complete launches that share nothing but the
// settings file.
TEST(SymbolsSetting, IsRememberedFromOneLaunchToTheNext) {
    const std::string file = ::testing::TempDir() + "symbols-settings.json";
    // A file left by an earlier run would already hold the switch, and the first launch would then
    // not store its starting value of 1.
    std::remove(file.c_str());
    ringshot::HeadlessOptions o = scenario::traced();
    o.settingsFile = file;
    auto first = scenario::run(
        "run 4\nclick SettingBtnClick\nrun 0.5\nclick ColourSymbolsBtnClick\nstate\n", o);
    // The trace shows both writes: the 1 stored at the first start, then the 0 from the press.
    EXPECT_TRUE(first.has("trace: settings set \"Colour symbols\" 1")) << first.out;
    EXPECT_TRUE(first.has("trace: settings set \"Colour symbols\" 0")) << first.out;
    EXPECT_EQ(first.last()["settings"]["colourSymbols"], false);
    // The same options name the same file. Nothing is pressed this time, so the false can only
    // come from what was stored.
    auto second = scenario::run("run 1\nstate\n", o);
    EXPECT_EQ(second.last()["settings"]["colourSymbols"], false) << second.out;
}

}  // namespace
