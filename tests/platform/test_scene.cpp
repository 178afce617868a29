// The scene: creation, first-frame and per-frame steps across objects, templates and
// activation; copies of templates, world placement and named methods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"

using namespace platform;

namespace {

// Follows the life of scene objects by having test components append a line to a journal in their
// callbacks, then comparing the whole sequence after each stepped frame. The fixture points the
// journal at its own log before a test and clears the pointer afterwards, so callbacks need no
// link to the fixture. Further tests cover what a copied template keeps and redirects, how world
// placement combines with parents, and how a method is reached by its name.
std::vector<std::string>* journal = nullptr;

class Probe : public Component {
  public:
    std::string id;
    int value = 0;  // a field set on the template and copied
    explicit Probe(std::string i = "") : id(std::move(i)) {}
    void awake() override { journal->push_back(id + ".awake(" + std::to_string(value) + ")"); }
    void start() override { journal->push_back(id + ".start(" + std::to_string(value) + ")"); }
    void update() override { journal->push_back(id + ".update"); }
    void onDestroy() override {
        // TearDown clears the journal before the fixture's engine is destroyed, so a Probe that
        // lives until then may get this call with nothing to write to.
        if (journal) journal->push_back(id + ".destroy");
    }
};

// Spawns a copy of a template on its first update and destroys another object from a callback.
class Spawner : public Component {
  public:
    Template tmpl;
    GameObject* victim = nullptr;
    GameObject* spawned = nullptr;
    void update() override {
        // One copy per spawner: without this check every later update would spawn another.
        if (spawned) return;
        journal->push_back("spawn.begin");
        spawned = &scene().instantiate(tmpl);
        // The copy's creation step already ran; set a field before its first frame.
        spawned->getComponent<Probe>()->value = 7;
        journal->push_back("spawn.end");
        if (victim) scene().destroy(*victim);
    }
};

class Lifecycle : public ::testing::Test {
  protected:
    std::vector<std::string> log;
    // Declared after the log, so the engine and its components are destroyed while the log still
    // exists.
    Engine engine;
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    void frame() { engine.frame(1.0f / 60); }
    // Empties the log as it returns it, so each comparison covers only the lines added since the
    // previous one.
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

}  // namespace

TEST_F(Lifecycle, CreationStepsOfAllObjectsRunBeforeAnyFirstFrameStep) {
    auto& a = engine.scene().createObject("a");
    a.addComponent<Probe>("a");
    auto& b = engine.scene().createObject("b", &a);
    b.addComponent<Probe>("b");
    engine.scene().createObject("c").addComponent<Probe>("c");
    frame();
    EXPECT_EQ(take(), (std::vector<std::string>{"a.awake(0)", "b.awake(0)", "c.awake(0)",
                                                "a.start(0)", "b.start(0)", "c.start(0)",
                                                "a.update", "b.update", "c.update"}));
    frame();
    EXPECT_EQ(take(), (std::vector<std::string>{"a.update", "b.update", "c.update"}));
}

TEST_F(Lifecycle, TemplateCopiedMidFrameAwakesInsideTheCallAndStartsBeforeItsFirstUpdate) {
    Template t = engine.scene().createTemplate("tmpl");
    t.root()->addComponent<Probe>("copy").value = 3;
    auto& s = engine.scene().createObject("spawner");
    s.addComponent<Spawner>().tmpl = t;
    frame();
    // The copy is made while updates are running, so its start and update wait for the next frame;
    // only its awake falls between the two spawn lines.
    EXPECT_EQ(take(), (std::vector<std::string>{"spawn.begin", "copy.awake(3)", "spawn.end"}));
    frame();
    // The field written after the copy is seen by the first-frame step.
    EXPECT_EQ(take(), (std::vector<std::string>{"copy.start(7)", "copy.update"}));
    // The template itself never runs.
    EXPECT_EQ(t.root()->getComponent<Probe>()->value, 3);
}

TEST_F(Lifecycle, InactiveObjectWaitsForItsCreationStepAndGetsNoUpdates) {
    auto& parent = engine.scene().createObject("parent");
    auto& child = engine.scene().createObject("child", &parent);
    child.addComponent<Probe>("child");
    parent.setActive(false);
    // The child keeps its own flag set but counts as inactive through its parent, and that is
    // enough to hold back its callbacks.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    frame();
    frame();
    EXPECT_TRUE(take().empty());
    parent.setActive(true);
    // The creation step that was held back runs inside setActive, before another frame is stepped.
    EXPECT_EQ(take(), (std::vector<std::string>{"child.awake(0)"}));
    frame();
    EXPECT_EQ(take(), (std::vector<std::string>{"child.start(0)", "child.update"}));
    parent.setActive(false);
    parent.setActive(true);  // no second creation step
    frame();
    EXPECT_EQ(take(), (std::vector<std::string>{"child.update"}));
}

TEST_F(Lifecycle, DestroyFromACallbackIsDeferredToTheEndOfTheFrame) {
    Template t = engine.scene().createTemplate("tmpl");
    t.root()->addComponent<Probe>("copy");
    auto& sp = engine.scene().createObject("spawner").addComponent<Spawner>();
    // Created after the spawner, so its update comes later in the frame than the destroy call and
    // shows that the call was deferred.
    auto& victim = engine.scene().createObject("victim");
    victim.addComponent<Probe>("victim");
    sp.tmpl = t;
    sp.victim = &victim;
    frame();
    // The victim still got its update in the frame it was destroyed, then went away.
    EXPECT_EQ(take(), (std::vector<std::string>{"victim.awake(0)", "victim.start(0)", "spawn.begin",
                                                "copy.awake(0)", "spawn.end", "victim.update",
                                                "victim.destroy"}));
    EXPECT_EQ(engine.scene().find("victim"), nullptr);
    // Destroying twice, or a template, is harmless.
    engine.scene().destroy(*sp.spawned);
    engine.scene().destroy(*sp.spawned);
    engine.scene().destroy(*t.root());
    frame();
    // The 7 is what the spawner wrote after copying. The copy still gets its start and update in
    // this frame, and one destroy line despite two calls.
    EXPECT_EQ(take(), (std::vector<std::string>{"copy.start(7)", "copy.update", "copy.destroy"}));
}

namespace {
// A reference into its own tree must follow the copy; one outside it must not.
class Holder : public Component {
  public:
    GameObject* inner = nullptr;
    GameObject* outer = nullptr;
    void remap(const CloneMap& map) override {
        // The map gives the copied counterpart for an object inside the template and returns an
        // outside pointer unchanged, so both fields can go through it alike.
        inner = map(inner);
        outer = map(outer);
    }
};
}  // namespace

TEST_F(Lifecycle, CopiesPointInnerReferencesAtTheirOwnChildren) {
    auto& outside = engine.scene().createObject("outside");
    Template t = engine.scene().createTemplate("ring");
    auto& rot = engine.scene().createObject("rotator", t.root());
    // Switched off on the template so that the copy can be checked for keeping the child's own
    // flag.
    rot.setActive(false);
    auto& h = t.root()->addComponent<Holder>();
    h.inner = &rot;
    h.outer = &outside;
    auto& parent = engine.scene().createObject("rings");
    frame();
    GameObject& copy = engine.scene().instantiate(t, &parent);
    auto* ch = copy.getComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->inner, copy.child(0));
    EXPECT_FALSE(ch->inner->activeSelf());
    EXPECT_EQ(ch->outer, &outside);
    EXPECT_EQ(copy.parent(), &parent);
    EXPECT_EQ(engine.scene().find("rings/ring/rotator"), copy.child(0));
}

TEST(Transform, WorldPlacementFollowsParents) {
    Engine e;
    auto& p = e.scene().createObject("p");
    p.setLocalPosition({1, 2, 0});
    p.setLocalRotation(90);
    p.setLocalScale({2, 2, 1});
    auto& c = e.scene().createObject("c", &p);
    c.setLocalPosition({1, 0, 0});
    // Scale comes first, then rotation, then the parent's offset: (1, 0) doubles to (2, 0), turns
    // by 90 degrees to (0, 2), and lands at (1, 4).
    EXPECT_NEAR(c.position().x, 1, 1e-5);
    EXPECT_NEAR(c.position().y, 4, 1e-5);
    EXPECT_FLOAT_EQ(c.rotation(), 90);
    EXPECT_FLOAT_EQ(c.lossyScale().x, 2);
    // Setting a world position has to undo the parent: (5, 5) less (1, 2) is (4, 3), turned back
    // (3, -4), halved (1.5, -2) as the local position.
    c.setPosition({5, 5, 0});
    EXPECT_NEAR(c.position().x, 5, 1e-5);
    EXPECT_NEAR(c.position().y, 5, 1e-5);
    // Re-parenting while keeping the world placement.
    c.setParent(nullptr, true);
    // Without a parent, local and world placement are the same, so the inherited scale of 2 and
    // rotation of 90 must now be held by the child itself.
    EXPECT_NEAR(c.localPosition().x, 5, 1e-5);
    EXPECT_NEAR(c.localScale().x, 2, 1e-5);
    EXPECT_NEAR(c.localRotation(), 90, 1e-4);
}

namespace {
class Named : public Component {
  public:
    int calls = 0;
    void ping() { ++calls; }
    const EventTable* events() const override {
        // Static, so the table is built once, serves every instance, and outlives the pointer
        // returned here.
        static const EventTable t = makeEvents<Named>({{"ping", &Named::ping}});
        return &t;
    }
};
}  // namespace

TEST(Messages, NamedMethodsReachEveryComponentThatHasThem) {
    Engine e;
    auto& o = e.scene().createObject("o");
    auto& a = o.addComponent<Named>();
    auto& b = o.addComponent<Named>();
    EXPECT_TRUE(o.sendMessage("ping"));
    // No component has this name, so the result is false and neither counter below moves.
    EXPECT_FALSE(o.sendMessage("pong"));
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
}
