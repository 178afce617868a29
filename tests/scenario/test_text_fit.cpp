// Every word the player sees fits where it is drawn, in every language and on every screen
// shape the game takes: its glyphs (accents above capitals and outlines included) stay inside
// their own rectangle, inside the button, pill, circle or panel they sit on (with a margin),
// clear of the screen's edges and of the other buttons and texts of their menu. And the score
// popup stays whole on the screen wherever its ring is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/board/DailyBoard.h"
#include "game/daily/DailyRun.h"
#include "game/effects/ScoreReceiveVFXManeger.h"
#include "game/level/LevelDesigner.h"
#include "game/ui/UIManeger.h"
#include "platform/camera.h"
#include "platform/content/font_loader.h"
#include "platform/headless.h"
#include "platform/http.h"
#include "platform/sprite.h"
#include "platform/text_layout.h"
#include "platform/ui.h"
#include "scene/GameScene.h"

namespace {

using platform::GameObject;
using platform::Rect;
using platform::UISystem;
using platform::Vec2;

// The screens the tests and the soak play on: phones, tablets, 1:3 and 3:1, a tiny window.
const Vec2 kScreens[] = {{1080, 1920}, {720, 1280},  {1170, 2532}, {1080, 2400}, {600, 1800},
                         {1536, 2048}, {1920, 1080}, {1800, 600},  {90, 160}};
const char* const kLanguages[] = {"en", "tr"};

// Margins in canvas units.
constexpr float kScreenMargin = 16;  // from the screen's edges
constexpr float kCrowding = 12;      // between a text and another button or text
// Inside what a text sits on: this much of its smaller side, from kInsideMin to kInsideMax.
constexpr float kInside = 0.08f, kInsideMin = 8, kInsideMax = 24;

std::string describe(const Rect& r) {
    std::ostringstream o;
    o << "[" << r.x << ", " << r.y << " " << r.w << "x" << r.h << "]";
    return o.str();
}

// Touching edges count as inside, and the default slack of half a pixel absorbs rounding. A
// negative slack would ask for a gap instead.
bool within(const Rect& inner, const Rect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.w <= outer.x + outer.w + slack &&
           inner.y + inner.h <= outer.y + outer.h + slack;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// A negative `by` shrinks the rectangle about its centre: {0, 0, 100, 50} grown by -8 is {8, 8,
// 84, 34}.
Rect grown(const Rect& r, float by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

// An object counts as under itself, and a null object is under nothing.
bool isUnder(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

// The menu an element belongs to: its ancestor just under the canvas.
const GameObject* menuOf(const GameObject* o) {
    while (o->parent() && o->parent()->parent()) o = o->parent();
    return o;
}

// A sprite's outline as its recipe draws it: a rectangle with elliptical corners (a circle is
// all corner), as fractions of its size.
struct Outline {
    // Zero means square corners, 0.5 on both axes an ellipse that fills the box.
    float rx = 0, ry = 0;
};

// relative luminance of an sRGB colour
float luminance(platform::Color c) {
    // Undoes the sRGB curve, with its straight piece near black, because the weights below hold
    // for linear light.
    auto lin = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
// The contrast ratio of the web accessibility guidelines, whichever colour comes first: 1 for
// equal colours, 1.05 / 0.05 = 21 for white on black. Alpha is not counted.
float contrast(platform::Color a, platform::Color b) {
    const float la = luminance(a) + 0.05f, lb = luminance(b) + 0.05f;
    return std::max(la, lb) / std::min(la, lb);
}

// Builds the shipped scene headless for one language and one screen size, and keeps what measuring
// needs: the font the words are laid out with and the corner shapes of the sprites. A test makes
// one, asserts ok(), drives the game through rt(), ui() and scene(), and calls check() at each
// moment it wants measured. check() steps no frames, so the test must first let the menu's
// animation settle.
class Screen {
  public:
    Screen(const std::string& language, Vec2 screen) : rt_(options(screen)) {
        // The settings are written before the scene is built, so the scene finds them from its
        // first moment on.
        rt_.settings().setInt("Best score", 24);
        // The board shows, full of the widest names and scores it takes.
        rt_.settings().setString("Board address", "http://board.test");
        // One server answers both questions: an address with "/players/" gets the player's own
        // standing, any other the list, whose ten ranks run from 9991 to 10000.
        net_.server = [](const platform::HttpRequest& r) {
            nlohmann::json runs = nlohmann::json::array();
            for (int i = 1; i <= 10; ++i)
                runs.push_back({{"rank", 9990 + i},
                                {"name", "WWWWWWWWWWWWWWWW"},
                                {"score", 99999},
                                {"id", "r"}});
            if (r.url.find("/players/") != std::string::npos)
                return platform::httpAnswer(200, R"({"rank": 9999, "score": 99999})");
            return platform::httpAnswer(200, nlohmann::json{{"runs", runs}}.dump());
        };
        nlohmann::json data, animations;
        platform::DataIssues issues;
        EXPECT_TRUE(ringshot::loadGameData(ringshot::defaultDataFiles(), data, animations, issues));
        ringshot::SceneContent content;
        content.languages = {language};
        scene_ = ringshot::buildGameScene(rt_.engine(), data, animations, issues, content);
        if (scene_.board) scene_.board->http = &net_;
        font_ = platform::loadBakedFont(RINGSHOT_BINARY_DIR "/content/font-main.png",
                                        RINGSHOT_BINARY_DIR "/content/font-main.json",
                                        rt_.engine().assets(), issues);
        rt_.engine().ui().setDefaultFont(font_);
        // A constructor cannot use ASSERT, which returns from the function, so failure is kept
        // here and the tests stop on ok().
        ok_ = issues.ok() && font_;
        EXPECT_TRUE(ok_) << testing::PrintToString(issues.errors);
        for (const auto& [name, recipe] : data["Sprites"].items()) {
            if (!recipe.contains("shape") || recipe["shape"].empty()) continue;
            // The last shape of the recipe decides the outline. A corner of 20 on a 200 by 100
            // sprite becomes 0.1 across and 0.2 up; kept as fractions, it follows the sprite to
            // whatever size it is drawn at. A shape that is neither a circle nor has a corner
            // stays square.
            const auto& top = recipe["shape"].back();
            const auto size = recipe["size"];
            Outline o;
            if (top.value("type", "") == "circle") {
                o = {0.5f, 0.5f};
            } else if (top.contains("corner")) {
                const float k = top["corner"].get<float>();
                o = {k / size[0].get<float>(), k / size[1].get<float>()};
            }
            outlines_[name] = o;
        }
        where_ =
            language + " at " + std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
    }

    bool ok() const { return ok_; }
    platform::HeadlessRuntime& rt() { return rt_; }
    platform::LoopbackHttp& net() { return net_; }
    ringshot::GameScene& scene() { return scene_; }
    UIManeger& ui() { return *scene_.ui; }
    const std::string& where() const { return where_; }

    // Checks every text drawn now; `state` names the moment in messages.
    void check(const std::string& state) {
        SCOPED_TRACE(where_ + ", " + state);
        const Vec2 screen = rt_.engine().screenSize();
        const auto drawn = rt_.engine().ui().drawnGraphics();
        std::map<const GameObject*, const UISystem::DrawnGraphic*> byObject;
        // The map points into `drawn`, which must stay unchanged and alive for as long as the map
        // is used, checkButtons included.
        for (const auto& d : drawn) byObject[&d.graphic->gameObject()] = &d;
        int texts = 0;
        for (const auto& d : drawn) {
            const auto* text = dynamic_cast<const platform::Text*>(d.graphic);
            if (!text || text->text().empty()) continue;
            ++texts;
            const GameObject& o = text->gameObject();
            // Pixels per canvas unit at this element. Rectangles here are in pixels, so margins
            // given in canvas units are multiplied by it: at 0.5 the 16 units from the screen's
            // edge are 8 pixels.
            const float k = d.scale;
            const Rect ink = inkOf(*text, d);
            const std::string what =
                "\"" + text->text() + "\" (" + o.path() + ") drawn at " + describe(ink);
            const Rect onScreen = grown({0, 0, screen.x, screen.y}, -kScreenMargin * k);
            EXPECT_TRUE(within(ink, onScreen)) << what << " leaves the screen";
            // A letter may overhang the end it is aligned to by a little.
            EXPECT_TRUE(within(ink, d.box, 0.1f * text->fontSize * k + 0.5f))
                << what << " overflows its box " << describe(d.box);
            // What it sits on.
            for (const GameObject* a = o.parent(); a; a = a->parent()) {
                // Ancestors that draw nothing are passed over, and the climb goes on after a
                // match: a label must fit its button and also the panel behind that button.
                auto it = byObject.find(a);
                if (it == byObject.end()) continue;
                const auto* image = dynamic_cast<const platform::Image*>(it->second->graphic);
                if (!image || !image->sprite) continue;
                const Rect& box = it->second->box;
                // The arguments are turned round on purpose: the screen lies within the box, so
                // the image covers everything and gives the text no edge to keep clear of.
                if (within({0, 0, screen.x, screen.y}, box)) continue;  // a shade
                // A sprite with no recorded outline gets a new entry with square corners here.
                const Outline shape = outlines_[image->sprite->name];
                EXPECT_TRUE(inside(ink, box, shape, k))
                    << what << " is not well inside " << a->path() << " " << describe(box);
            }
            // Crowding: other texts and buttons of the same menu.
            const Rect near = grown(ink, kCrowding * k);
            for (const auto& e : drawn) {
                const GameObject& other = e.graphic->gameObject();
                if (&other == &o || menuOf(&other) != menuOf(&o)) continue;
                const auto* otherText = dynamic_cast<const platform::Text*>(e.graphic);
                // A button, or anything with a label of its own.
                bool button = other.getComponent<platform::Button>() != nullptr;
                for (const GameObject* c : other.children())
                    button = button || c->getComponent<platform::Text>();
                if (!button && !(otherText && !otherText->text().empty())) continue;
                // A label lies on its own button by design; that pair is judged by the inside
                // check above.
                if (isUnder(&o, &other) || isUnder(&other, &o)) continue;
                // Only this text's side was grown, so the gap asked for is 12 units, not 24. Texts
                // are compared by their ink, since the empty rim around their glyphs would report
                // crowding that nobody sees.
                const Rect theirs = otherText ? inkOf(*otherText, e) : e.drawn;
                EXPECT_FALSE(overlap(near, theirs))
                    << what << " crowds " << other.path() << " " << describe(theirs);
            }
            // Lines are broken at the text's own font size, which is in canvas units, so the width
            // is turned back from pixels.
            checkNoWordAlone(*text, d.box.w / k);
        }
        // Keeps a moment in which nothing is drawn from passing unmeasured.
        EXPECT_GT(texts, 0);
        checkButtons(drawn, byObject);
    }

  private:
    // The ink: a glyph's quad reaches past it by the distance field's spread.
    Rect inkOf(const platform::Text& text, const UISystem::DrawnGraphic& d) const {
        // The fitted size is worked out in canvas units, hence the box divided by the scale.
        const float size = text.fittedSize({d.box.w / d.scale, d.box.h / d.scale});
        // Half the distance range, taken from the baked size to the drawn size, comes off each
        // side. With a range of 8 baked at size 64, text of size 40 would lose 40 * 8 / 2 / 64 =
        // 2.5 canvas units a side.
        return grown(d.drawn, -size * font_->distanceRange / 2 / font_->baseSize * d.scale);
    }

    // Static because it runs in the initializer list, before any member exists. The fixed seed
    // makes the runs repeatable.
    static platform::HeadlessRuntime::Options options(Vec2 screen) {
        platform::HeadlessRuntime::Options o;
        o.seed = 3;
        o.screen = screen;
        return o;
    }

    // The text's bounds lie in the outline, inset by the margin.
    static bool inside(const Rect& t, const Rect& box, Outline shape, float k) {
        // At scale 1 a box of 400 by 200 gets 0.08 * 200 = 16. A smaller side of 80 would give 6.4
        // and is raised to 8; one of 500 would give 40 and is cut to 24.
        const float m =
            std::clamp(kInside * std::min(box.w, box.h), kInsideMin * k, kInsideMax * k);
        const Rect in = grown(box, -m);
        if (!within(t, in)) return false;
        // Moving the edge inwards by the margin shortens the corner radii as much. A circle of 200
        // with margin 16 leaves a box of 168 and radii of 84. The cap at half the box keeps the
        // lower bound of the clamps below from passing the upper one.
        const float rx = std::min(shape.rx * box.w - m, in.w / 2);
        const float ry = std::min(shape.ry * box.h - m, in.h / 2);
        // The margin has used up the rounding, so the rectangle test above is enough.
        if (rx <= 0 || ry <= 0) return true;
        const Vec2 corners[4] = {
            {t.x, t.y}, {t.x + t.w, t.y}, {t.x, t.y + t.h}, {t.x + t.w, t.y + t.h}};
        for (const Vec2& p : corners) {
            // The centre of the corner's ellipse nearest the point, in the inset box.
            const float cx = std::clamp(p.x, in.x + rx, in.x + in.w - rx);
            const float cy = std::clamp(p.y, in.y + ry, in.y + in.h - ry);
            // Between the rounded corners the clamp leaves a coordinate as it is, so its distance
            // is zero and the point passes. In the circle above, a text corner 70 across and 40 up
            // from the centre gives 0.69 + 0.23 = 0.92 and passes; 70 and 50 give 1.05 and fail.
            const float dx = (p.x - cx) / rx, dy = (p.y - cy) / ry;
            if (dx * dx + dy * dy > 1.0001f) return false;
        }
        return true;
    }

    // A paragraph broken to its width does not end on one word alone.
    void checkNoWordAlone(const platform::Text& text, float width) {
        // Without wrapping, the width breaks no line, so no word can be pushed down alone.
        if (!text.wrap) return;
        const std::string& s = text.text();
        platform::TextCursor cur(s, text.richText(), text.fontSize, text.color);
        bool wrapped = false;
        while (!cur.atEnd()) {
            const size_t from = cur.position();
            // Breaking a line also moves the cursor past it, which is why the line's start was
            // saved first.
            const platform::TextLine line = platform::breakLine(*font_, cur, width);
            const std::string words = s.substr(from, line.end - from);
            // A paragraph ends at a line feed as well as at the end of the text.
            const bool last = line.end >= s.size() || s[line.end] == '\n';
            // `wrapped` tells whether the line before ran on into this one. "Tap to play" followed
            // by a wrapped "again" fails, while "again" after a line feed is a paragraph of one
            // word and passes.
            EXPECT_FALSE(last && wrapped && words.find(' ') == std::string::npos)
                << "\"" << words << "\" is left alone on the last line of \"" << s << "\" ("
                << text.gameObject().path() << ")";
            wrapped = !last;
            // A line that takes nothing would repeat forever.
            if (cur.position() == from) break;
        }
    }

    // Buttons stand out from the panel they sit on, and buttons side by side speak alike.
    void checkButtons(const std::vector<UISystem::DrawnGraphic>& drawn,
                      const std::map<const GameObject*, const UISystem::DrawnGraphic*>& byObject) {
        std::vector<const GameObject*> buttons;
        for (const auto& d : drawn) {
            const GameObject& b = d.graphic->gameObject();
            if (!b.getComponent<platform::Button>()) continue;
            buttons.push_back(&b);
            const auto* image = dynamic_cast<const platform::Image*>(d.graphic);
            if (!image) continue;
            for (const GameObject* a = b.parent(); a; a = a->parent()) {
                auto it = byObject.find(a);
                if (it == byObject.end()) continue;
                const auto* panel = dynamic_cast<const platform::Image*>(it->second->graphic);
                if (!panel) continue;
                // The tints of the two images are compared, and only with the nearest image behind
                // the button: what lies under that panel is not next to the button's edge.
                EXPECT_GE(contrast(image->color, panel->color), 1.4f)
                    << b.path() << " hardly stands out from " << a->path();
                break;
            }
        }
        auto label = [](const GameObject* b) -> const platform::Text* {
            for (const GameObject* c : b->children())
                if (auto* t = c->getComponent<platform::Text>()) return t;
            return nullptr;
        };
        for (const GameObject* a : buttons)
            for (const GameObject* b : buttons) {
                // Leaves out a button paired with itself and the second order of the same two
                // buttons.
                if (a >= b || a->parent() != b->parent()) continue;
                const auto* ra = a->getComponent<platform::RectTransform>();
                const auto* rb = b->getComponent<platform::RectTransform>();
                const auto *la = label(a), *lb = label(b);
                // Side by side means the same parent and exactly the same anchored height; a
                // button without a label has no size to compare.
                if (!ra || !rb || !la || !lb || ra->anchoredPosition.y != rb->anchoredPosition.y)
                    continue;
                EXPECT_EQ(la->fontSize, lb->fontSize)
                    << "\"" << la->text() << "\" and \"" << lb->text() << "\" side by side";
            }
    }

    // Declared before the scene, and so destroyed after it: the scene is built on this runtime's
    // engine, and its board holds a pointer to `net_`.
    platform::HeadlessRuntime rt_;
    platform::LoopbackHttp net_;
    ringshot::GameScene scene_;
    const platform::Font* font_ = nullptr;
    std::map<std::string, Outline> outlines_;
    std::string where_;
    bool ok_ = false;
};

// The parameter is a language and a screen size in pixels.
class TextFit : public ::testing::TestWithParam<std::tuple<const char*, Vec2>> {};

// Walks one scene through its menus in turn. Each menu is closed before the next is measured, and
// a wait follows what is animated, since words caught half way through a move would be measured in
// the wrong place.
TEST_P(TextFit, EveryMenuSWordsFitWhereTheyAreDrawn) {
    Screen s(std::get<0>(GetParam()), std::get<1>(GetParam()));
    ASSERT_TRUE(s.ok());
    platform::HeadlessRuntime& rt = s.rt();
    UIManeger& ui = s.ui();
    rt.runSeconds(5);
    s.check("the start screen");
    {
        // The best score's label and number together are centred, not the gap between them.
        Rect row{};
        bool any = false;
        for (const auto& d : rt.engine().ui().drawnGraphics()) {
            if (!isUnder(&d.graphic->gameObject(), ui._startMenuBest)) continue;
            const Rect& r = d.drawn;
            // Joins the rectangles across only; height and y stay those of the first, as only the
            // centre in x is asked for. A label from 400 to 600 and a number from 620 to 680 make
            // a row from 400 to 680, centred on 540.
            row = !any ? r
                       : Rect{std::min(row.x, r.x), row.y,
                              std::max(row.x + row.w, r.x + r.w) - std::min(row.x, r.x), row.h};
            any = true;
        }
        ASSERT_TRUE(any);
        // The tolerance follows the screen's width: 6 pixels at 1080, half a pixel at 90.
        EXPECT_NEAR(row.x + row.w / 2, rt.engine().screenSize().x / 2,
                    6 * rt.engine().screenSize().x / 1080)
            << s.where() << ": the best score's row " << describe(row) << " is off centre";
    }
    ui.SettingBtnClick();
    rt.runSeconds(1);
    s.check("the settings");
    ui.SettingBtnClick();
    ui.AboutBtnClick();
    rt.runSeconds(1);
    s.check("the about panel");
    ui.OkAboutBtnClick();
    rt.engine().input().pressBackKey();
    rt.runSeconds(1);
    s.check("the exit dialog");
    ui.NoExitBtnClick();
    rt.runSeconds(1);

    DailyRun& daily = *s.scene().daily;
    // Set before the day's run begins, so the words measured do not change with the day the test
    // runs on.
    daily.fixedDate = daily::Date{2027, 1, 1};
    daily.DailyBtnClick();
    rt.runSeconds(1);
    s.check("the day's entry");

    DailyBoard& board = *s.scene().board;
    board.BoardBtnClick();
    ASSERT_TRUE(board.panelOpen());
    // The list's answer has not been pumped yet, so the status line can be given its wordings one
    // after another.
    for (const std::string* w :
         {&board._words.loading, &board._words.offline, &board._words.empty}) {
        board._panelStatusTxt->setText(*w);
        s.check("the board's list: " + *w);
    }
    s.net().pump();
    // Rows count from zero: a tenth row with words shows that the whole answer arrived.
    ASSERT_FALSE(board.shownRow(9).empty());
    s.check("the board's list, full");
    // The server here always knows the player, so the wording for one without a rank is set by
    // hand.
    board._ownTxt->setText(board._words.youNone);
    s.check("the board's list, without the player");
    board.back();

    ui.HideStartMenu();
    rt.runSeconds(1);
    ui.PauseBtnClick();
    rt.runSeconds(1);
    s.check("the pause menu");
    ui.ResumeBtnClick();
    rt.runSeconds(1);

    ui.ShowLossMenuWithContinue(1234, 1234);
    // Switched on by hand so that the menu is measured with the new best mark among its other
    // words.
    ui._lossMenuNewBest->setActive(true);
    rt.runSeconds(1);
    s.check("the loss menu with its offer");
    ui.PlayNewRecordVFX();
    rt.runSeconds(0.5);
    s.check("the new record");
    daily.ShareBtnClick();
    rt.runSeconds(5);
    daily.ShareBtnClick();
    rt.frame();
    s.check("the loss menu, shared");

    DailyBoard& board2 = *s.scene().board;
    // Words on a hidden button are not drawn, and check() would pass over them without a
    // complaint.
    ASSERT_TRUE(board2._postBtn->activeInHierarchy());
    const DailyBoard::Words& w = board2._words;
    // Goes through the post button's wordings without playing to each one. The placeholders are
    // filled with long values, as the bare template would measure words no player sees.
    for (const std::string& said :
         {w.post, w.posting, w.waiting, w.tooLong,
          std::regex_replace(std::regex_replace(w.rank, std::regex("\\{rank\\}"), "9999"),
                             std::regex("\\{count\\}"), "100+"),
          std::regex_replace(w.refused, std::regex("\\{reason\\}"),
                             "the run does not play to its score")}) {
        board2._postTxt->setText(said);
        s.check("the loss menu's post: " + said);
    }
    daily.sharedRun = "UlNSUAE";
    board2.PostBtnClick();
    ASSERT_TRUE(board2.askingName());
    for (int i = 0; i < 16; ++i) board2.type('W');
    s.check("the name entry");
    board2.giveName("<>");
    s.check("the name entry, refused");
}

// Moves the target ring to the edges of the view, where a popup placed by its ring would stick
// out, and measures the popup in each frame, because its lines move and change size while they
// show.
TEST_P(TextFit, AScorePopupStaysWholeOnTheScreenWhereverItsRingIs) {
    Screen s(std::get<0>(GetParam()), std::get<1>(GetParam()));
    ASSERT_TRUE(s.ok());
    platform::HeadlessRuntime& rt = s.rt();
    rt.runSeconds(5);
    GameObject& ring = *s.scene().levelDesigner->target;
    const platform::Camera& cam = *rt.engine().mainCamera();
    const Vec2 c = cam.gameObject().position().xy();
    // Half the view's height and width in world units. With a size of 5 on a 1080 by 1920 screen
    // the half width is 5 * 0.5625 = 2.8125, and the place by the left wall lies 2.4125 left of
    // the camera.
    const float h = cam.orthographicSize, w = h * cam.aspect();
    const Vec2 screen = rt.engine().screenSize();
    struct Place {
        const char* name;
        Vec2 at;
    };
    const Place places[] = {{"by the left wall", {c.x - w + 0.4f, c.y}},
                            {"by the right wall", {c.x + w - 0.4f, c.y}},
                            {"at the top, left", {c.x - w + 0.4f, c.y + h - 0.4f}},
                            {"at the bottom, right", {c.x + w - 0.4f, c.y - h + 0.4f}}};
    for (const Place& p : places) {
        ring.setPosition({p.at.x, p.at.y, 0});
        s.scene().popups->ShowNewScoreReceiveVFX(ring, platform::Color::white(), 110, 10, 9);
        for (int f = 0; f < 84; ++f) {  // the whole show
            rt.frame();
            for (const auto& d : rt.engine().ui().drawnGraphics()) {
                const auto* text = dynamic_cast<const platform::Text*>(d.graphic);
                if (!text || text->text().empty() ||
                    d.graphic->gameObject().path().find("Popups") != 0)
                    continue;
                // The whole glyph quads are compared here, rim included, which is stricter than
                // measuring the ink; no margin is asked for beyond staying on the screen.
                EXPECT_TRUE(within(d.drawn, {0, 0, screen.x, screen.y}))
                    << s.where() << ", " << p.name << ", frame " << f << ": \"" << text->text()
                    << "\" drawn at " << describe(d.drawn);
            }
        }
        // Lets the last popup go, so that its lines are not measured under the next place's name.
        rt.runSeconds(0.5);
    }
}

// Gives names such as tr_600x1800. They must be unique and hold only letters, digits and
// underscores, so a new language or screen has to keep to that.
std::string name(const testing::TestParamInfo<TextFit::ParamType>& info) {
    const Vec2 v = std::get<1>(info.param);
    return std::string(std::get<0>(info.param)) + "_" + std::to_string(int(v.x)) + "x" +
           std::to_string(int(v.y));
}

// Two languages on nine screens make 18 cases for each of the two tests.
INSTANTIATE_TEST_SUITE_P(Shapes, TextFit,
                         ::testing::Combine(::testing::ValuesIn(kLanguages),
                                            ::testing::ValuesIn(kScreens)),
                         name);

}  // namespace
