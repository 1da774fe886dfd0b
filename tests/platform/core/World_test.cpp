// Frame loop, lifetimes, messages, templates and scene loads of the engine core.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"

namespace th::test {
namespace {

std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Writes every hook it receives to the journal as "name:hook".
class Recorder : public Component {
public:
    std::string label = "?";
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { note("fixed"); }
    void update() override {
        note("update");
        if (onUpdate) {
            auto f = std::move(onUpdate);
            onUpdate = nullptr;
            f(*this);
        }
    }
    void lateUpdate() override { note("late"); }
    void onGui() override { note("gui"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    std::function<void(Recorder&)> onUpdate;

private:
    void note(const char* hook) { journal().push_back(label + ":" + hook); }
};

class Linker : public Component {
public:
    Ref<GameObject> target;
    Ref<Linker> peer;
    float speed = 1;
    int hits = 0;
    std::vector<int> list;
    void Ping() { ++hits; }
    void Take(int n) { hits += n; }
};

}  // namespace
}  // namespace th::test

using th::test::Linker;
using th::test::Recorder;

TH_COMPONENT(Recorder) { type.field("label", &Recorder::label); }
TH_COMPONENT(Linker) {
    type.field("target", &Linker::target)
        .field("peer", &Linker::peer)
        .field("speed", &Linker::speed)
        .field("list", &Linker::list)
        .method("Ping", &Linker::Ping)
        .method("Take", &Linker::Take);
}

namespace th::test {
namespace {

Recorder* makeRecorder(const std::string& label) {
    auto* o = world().create(label);
    auto* r = o->addComponent<Recorder>();
    r->label = label;
    return r;
}

using Strings = std::vector<std::string>;

class WorldTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        journal().clear();
    }
};

TEST_F(WorldTest, HooksRunInFrameOrderWithObjectsMadeAndDestroyedMidFrame) {
    // awake/onEnable run at creation, before the label is set; name the
    // object through the journal entries that follow.
    Recorder* a = makeRecorder("A");
    Recorder* c = makeRecorder("C");
    journal().clear();
    Ref<Recorder> cRef(c);
    Ref<GameObject> bObject;
    a->onUpdate = [&](Recorder&) {
        auto* o = world().create("B");
        auto* b = o->addComponent<Recorder>();
        b->label = "B";
        bObject = o;
        world().destroy(c->gameObject());
    };
    frame(0.02);
    Strings first = {"A:start", "C:start", "A:fixed", "C:fixed", "A:update",
                     "?:awake", "?:enable",  // B is made inside A's update and runs nothing else this frame
                     "C:update", "A:late", "C:late", "A:gui", "C:gui", "C:disable", "C:destroy"};
    EXPECT_EQ(journal(), first);
    EXPECT_FALSE(cRef) << "a destroyed component's handle reads empty";
    journal().clear();
    frame(0.02);
    Strings second = {"B:start", "A:fixed", "B:fixed", "A:update", "B:update", "A:late", "B:late", "A:gui", "B:gui"};
    EXPECT_EQ(journal(), second);
    EXPECT_TRUE(bObject);
}

TEST_F(WorldTest, DestroyAtOnceOrAtEndOfFrameEmptiesHandlesOfTheWholeHierarchy) {
    GameObject* parent = world().create("Parent");
    GameObject* child = world().create("Child", parent);
    auto* rec = child->addComponent<Recorder>();
    rec->label = "child";
    Ref<GameObject> p(parent), ch(child);
    Ref<Recorder> r(rec);

    world().destroy(parent);
    EXPECT_TRUE(p && ch && r) << "Destroy waits for the end of the frame";
    EXPECT_TRUE(parent->destroyPending());
    frame();
    EXPECT_FALSE(p);
    EXPECT_FALSE(ch);
    EXPECT_FALSE(r);

    GameObject* other = world().create("Other");
    Ref<GameObject> o(other);
    world().destroyImmediate(other);
    EXPECT_FALSE(o);
    EXPECT_EQ(world().objectCount(), 0u);

    // A handle to a reused slot stays empty: generations differ.
    GameObject* reuse = world().create("Reuse");
    EXPECT_FALSE(o);
    EXPECT_TRUE(Ref<GameObject>(reuse));
}

TEST_F(WorldTest, DeactivationStopsHooksAndReactivationResumesThem) {
    Recorder* a = makeRecorder("A");
    frame();
    journal().clear();
    a->gameObject()->setActive(false);
    frame();
    EXPECT_EQ(journal(), (Strings{"A:disable"}));
    journal().clear();
    a->gameObject()->setActive(true);
    a->setEnabled(false);
    frame();
    EXPECT_EQ(journal(), (Strings{"A:enable", "A:disable"}));
}

TEST_F(WorldTest, NamedMessagesReachEveryReceiverAndReportMissingOnes) {
    GameObject* o = world().create("Target");
    auto* l1 = o->addComponent<Linker>();
    auto* l2 = o->addComponent<Linker>();
    o->addComponent<Recorder>();

    EXPECT_EQ(world().sendMessage(o, "Ping"), 2);
    EXPECT_EQ(world().sendMessage(o, "Take", std::any(5)), 2);
    EXPECT_EQ(l1->hits, 6);
    EXPECT_EQ(l2->hits, 6);
    EXPECT_FALSE(logged("no receiver"));

    EXPECT_EQ(world().sendMessage(o, "Missing", {}, SendMode::DontRequireReceiver), 0);
    EXPECT_FALSE(logged("no receiver"));
    EXPECT_EQ(world().sendMessage(o, "Missing"), 0);
    EXPECT_TRUE(logged("Missing has no receiver on \"Target\""));

    world().sendMessage(o, "Take", std::any(std::string("x")));
    EXPECT_TRUE(logged("argument of the wrong type"));
    EXPECT_EQ(world().sendMessage(nullptr, "Ping"), 0);
}

TEST_F(WorldTest, TemplateCopiesPointIntoThemselves) {
    std::string error;
    auto t = Template::fromJson(Json::parse(R"({
        "name": "Boat", "tag": "Enemy", "layer": 9,
        "components": [ { "type": "Linker", "fields": { "target": "#hull", "speed": 2.5, "list": [1, 2] } } ],
        "children": [ { "name": "Hull", "id": "hull", "position": [0, 1, 0],
                        "components": [ { "type": "Linker", "fields": { "peer": "#root" } } ] } ],
        "id": "root" })"),
                                "boat", &error);
    ASSERT_TRUE(t) << error;
    GameObject* a = world().instantiate(t.get(), {5, 0, 0}, Quat::euler(0, 0, 90));
    GameObject* b = world().instantiate(t.get(), {-5, 0, 0}, Quat{});
    ASSERT_TRUE(a && b);
    auto* la = a->getComponent<Linker>();
    auto* lb = b->getComponent<Linker>();
    EXPECT_EQ(la->target.get(), a->children()[0]);
    EXPECT_EQ(lb->target.get(), b->children()[0]);
    EXPECT_EQ(a->children()[0]->getComponent<Linker>()->peer.get(), la);
    EXPECT_EQ(la->speed, 2.5f);
    EXPECT_EQ(la->list, (std::vector<int>{1, 2}));
    EXPECT_EQ(a->tag, "Enemy");
    EXPECT_EQ(a->layer(), 9);
    // The child sits one unit "up" in the root's frame, turned by 90 degrees.
    Vec3 hull = a->children()[0]->transform().position();
    EXPECT_NEAR(hull.x, 4.0f, 1e-5f);
    EXPECT_NEAR(hull.y, 0.0f, 1e-5f);

    // Copying a live object keeps references to objects outside the copy.
    GameObject* outside = world().create("Outside");
    la->target = outside;
    la->speed = 7;
    GameObject* c = world().instantiate(a, {0, 0, 0}, Quat{});
    auto* lc = c->getComponent<Linker>();
    EXPECT_EQ(lc->target.get(), outside);
    EXPECT_EQ(lc->speed, 7.0f);
    EXPECT_EQ(c->children()[0]->getComponent<Linker>()->peer.get(), lc);
}

TEST_F(WorldTest, FindsInCreationOrderByTypeTagAndPath) {
    GameObject* first = world().create("First");
    first->addComponent<Linker>();
    GameObject* second = world().create("Second");
    auto* l2 = second->addComponent<Linker>();
    second->tag = "Player";
    GameObject* head = world().create("Head", second);
    GameObject* hat = world().create("Hat", head);
    auto* deep = hat->addComponent<Recorder>();

    EXPECT_EQ(world().findObjectOfType<Linker>()->gameObject(), first);
    EXPECT_EQ(world().findObjectsOfType<Linker>().size(), 2u);
    EXPECT_EQ(world().findWithTag("Player"), second);
    EXPECT_EQ(world().find("Second/Head/Hat"), hat);
    EXPECT_EQ(&second->transform().find("Head/Hat")->gameObject(), hat);
    EXPECT_EQ(second->getComponentInChildren<Recorder>(), deep);
    EXPECT_EQ(hat->getComponentInParent<Linker>(), l2);
    first->setActive(false);
    EXPECT_EQ(world().findObjectOfType<Linker>(), l2) << "inactive objects are not found";
    EXPECT_EQ(world().findObjectOfType<Linker>(true)->gameObject(), first);
}

TEST_F(WorldTest, RoutinesResumeOncePerFrameAndStopWithTheirComponent) {
    auto* o = world().create("R");
    auto* l = o->addComponent<Linker>();
    int steps = 0;
    auto body = [](int& counter) -> Routine {
        ++counter;
        co_await nextFrame();
        ++counter;
        co_await waitSeconds(0.1f);
        ++counter;
        co_await nextFrame();
        ++counter;
    };
    RoutineHandle h = l->startRoutine(body(steps));
    EXPECT_EQ(steps, 1) << "a routine runs at once up to its first wait";
    frame(0.02);
    EXPECT_EQ(steps, 2);
    frames(5, 0.02);  // level time 0.12: exactly 0.1 after 0.02, not more
    EXPECT_EQ(steps, 2);
    frame(0.02);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(h.running());
    world().destroyImmediate(o);
    frame();
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(h.running());
}

TEST_F(WorldTest, ScenesReplaceEachOtherAndSurvivorsStay) {
    ASSERT_TRUE(world().loadBuildList());
    ASSERT_TRUE(world().loadSceneNow(0));
    EXPECT_EQ(world().activeSceneBuildIndex(), 0);
    GameObject* keeper = world().find("Keeper");
    GameObject* temp = world().find("Temp");
    ASSERT_TRUE(keeper && temp);
    world().dontDestroyOnLoad(keeper);
    Ref<GameObject> k(keeper), t(temp);
    frames(10);
    EXPECT_GT(Time::levelTime(), 0.1f);

    EXPECT_TRUE(world().loadScene(1));
    EXPECT_FALSE(world().loadScene(0)) << "a load requested while one is pending is ignored";
    EXPECT_TRUE(t) << "the load happens at the end of the frame";
    frame();
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
    EXPECT_TRUE(k);
    EXPECT_FALSE(t);
    EXPECT_TRUE(world().find("Second"));
    EXPECT_EQ(Time::levelTime(), 0.0f);
    EXPECT_EQ(world().findObjectOfType<Recorder>()->gameObject(), keeper) << "survivors come first";
}

// Each broken file is refused with the file and the JSON path named, and
// leaves no object behind.
TEST_F(WorldTest, BrokenDataIsRefusedWithFileAndPath) {
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"objects": [ {"components": [ {"type": "Nope"} ]} ]})", "/objects/0/components/0: unknown component type \"Nope\""},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"sped": 1}} ]} ]})", "/objects/0/components/0/fields/sped: unknown field \"sped\" of Linker"},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"speed": "fast"}} ]} ]})", "/fields/speed: expected a number"},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"target": "#nobody"}} ]} ]})", "/fields/target: reference \"#nobody\" names no object"},
        {R"({"objects": [ {"id": "x"}, {"components": [ {"type": "Linker", "fields": {"peer": "#x"}} ]} ]})", "/fields/peer: object \"GameObject\" has no component"},
        {R"({"objects": [ {"layer": 40} ]})", "/objects/0/layer: layers are 0 to 31"},
        {R"({"objects": [ {"colour": 1} ]})", "/objects/0/colour: unknown key"},
        {R"({"objects": [ {"children": [ {"id": "a"}, {"id": "a"} ]} ]})", "/children/1/id: id \"a\" is used twice"},
        {R"({"objects": [ {"template": "templates/missing.json"} ]})", "/objects/0/template: template templates/missing.json is broken"},
        {R"({"objects": [ {"template": "templates/self.json"} ]})", "templates nested too deeply"},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"list": [1, 2.5]}} ]} ]})", "/fields/list/1: expected a whole number"},
        {R"({"objects": {}})", "a scene file holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        BuildOptions opt;
        opt.file = "broken.json";
        try {
            buildSceneObjects(Json::parse(c.json), opt);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(world().objectCount(), 0u);
    }
}

TEST_F(WorldTest, BrokenSceneFilesNeverCrashTheLoad) {
    ASSERT_TRUE(world().loadBuildList());
    ASSERT_TRUE(world().loadSceneNow(0));
    EXPECT_FALSE(world().loadSceneFileNow("scenes/not_json.json"));
    EXPECT_TRUE(logged("scenes/not_json.json: not valid JSON"));
    EXPECT_TRUE(world().find("Temp")) << "an unreadable file keeps the loaded scene";
    EXPECT_FALSE(world().loadSceneFileNow("scenes/absent.json"));
    EXPECT_FALSE(world().loadScene(99));
}

TEST_F(WorldTest, SceneFilesInstanceTemplatesWithOverrides) {
    ASSERT_TRUE(world().loadSceneFileNow("scenes/instances.json"));
    GameObject* a = world().find("BoatA");
    GameObject* b = world().find("BoatB");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getComponent<Linker>()->speed, 3.0f) << "the template's value";
    EXPECT_EQ(b->getComponent<Linker>()->speed, 9.0f) << "overridden by the instance";
    EXPECT_EQ(b->getComponent<Linker>()->target.get(), world().find("Goal")) << "overrides use the scene's ids";
    EXPECT_EQ(a->getComponent<Linker>()->target.get(), a->children()[0]) << "the template's own ids stay inside";
    EXPECT_EQ(b->transform().position(), Vec3(2, 3, 0));
}

}  // namespace
}  // namespace th::test
