// The world: the frame loop, lifetimes, searches, named messages and scene loads.
#include <gtest/gtest.h>

#include "CoreTestComponents.h"
#include "CoreTestSupport.h"
#include "platform/core/World.h"

namespace th::test {
namespace {

class WorldTest : public JournalTest {};

TEST_F(WorldTest, HooksRunInFrameOrderWithObjectsMadeAndDestroyedMidFrame) {
    // awake/onEnable run at creation, before the label is set; name the
    // object through the journal entries that follow.
    HookRecorder* a = makeRecorder("A");
    HookRecorder* c = makeRecorder("C");
    // Drops the entries that creating A and C has already written, so the journal starts with the
    // frame itself.
    journal().clear();
    Ref<HookRecorder> cRef(c);
    Ref<GameObject> bObject;
    // The second frame's journal shows no new awake, so this ran in the first frame alone. It
    // captures c, a plain pointer that is no longer valid once that frame has ended.
    a->onUpdate = [&](HookRecorder&) {
        bObject = makeRecorder("B")->gameObject();
        // The removal is deferred: C still gets its update, late and gui calls in this frame, and
        // its disable and destroy entries come at the very end.
        world().destroy(c->gameObject());
    };
    frame(0.02);
    // Each phase runs over all recorders before the next phase begins, and every start comes
    // before the first fixed step. A frame of 0.02 seconds yields one fixed step here.
    Strings first = {
        "A:start",  "C:start",   "A:fixed",  "C:fixed",
        "A:update", "?:awake",   "?:enable",  // B is made inside A's update and runs nothing else this frame
        "C:update", "A:late",    "C:late",   "A:gui",
        "C:gui",    "C:disable", "C:destroy"};
    EXPECT_EQ(journal(), first);
    EXPECT_FALSE(cRef) << "a destroyed component's handle reads empty";
    journal().clear();
    frame(0.02);
    // B's start was held over from the frame that made it and now runs ahead of A's fixed step. A
    // has already started, so it has no second start entry.
    Strings second = {"B:start", "A:fixed", "B:fixed", "A:update", "B:update", "A:late", "B:late", "A:gui", "B:gui"};
    EXPECT_EQ(journal(), second);
    EXPECT_TRUE(bObject);
}

TEST_F(WorldTest, DestroyAtOnceOrAtEndOfFrameEmptiesHandlesOfTheWholeHierarchy) {
    GameObject* parent = world().create("Parent");
    GameObject* child = world().create("Child", parent);
    auto* rec = child->addComponent<HookRecorder>();
    rec->label = "child";
    // The plain pointers dangle once the objects are gone, so the later checks go through these
    // handles.
    Ref<GameObject> p(parent), ch(child);
    Ref<HookRecorder> r(rec);

    // Only the parent is passed in; the child and its component have to go with it.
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
    // No frame runs in between, so the handle must be empty as soon as the call returns.
    EXPECT_FALSE(o);
    // Zero also shows that the end of the earlier frame removed both Parent and Child.
    EXPECT_EQ(world().objectCount(), 0u);

    // A handle to a reused slot stays empty: generations differ.
    GameObject* reuse = world().create("Reuse");
    EXPECT_FALSE(o);
    EXPECT_TRUE(Ref<GameObject>(reuse));
}

TEST_F(WorldTest, FindsInCreationOrderByTypeTagAndPath) {
    GameObject* first = world().create("First");
    first->addComponent<Linker>();
    GameObject* second = world().create("Second");
    auto* l2 = second->addComponent<Linker>();
    second->tag = "Player";
    GameObject* head = world().create("Head", second);
    GameObject* hat = world().create("Hat", head);
    auto* deep = hat->addComponent<HookRecorder>();

    EXPECT_EQ(world().findObjectOfType<Linker>()->gameObject(), first);
    EXPECT_EQ(world().findObjectsOfType<Linker>().size(), 2u);
    EXPECT_EQ(world().findWithTag("Player"), second);
    // A path given to the world starts with the name of a root object, while one given to a
    // transform starts below that transform, so "Second" is left out on the next line.
    EXPECT_EQ(world().find("Second/Head/Hat"), hat);
    EXPECT_EQ(&second->transform().find("Head/Hat")->gameObject(), hat);
    // The search goes down past Head, which has no such component, to the grandchild. The next one
    // climbs from Hat in the same way.
    EXPECT_EQ(second->getComponentInChildren<HookRecorder>(), deep);
    EXPECT_EQ(hat->getComponentInParent<Linker>(), l2);
    first->setActive(false);
    EXPECT_EQ(world().findObjectOfType<Linker>(), l2) << "inactive objects are not found";
    // Passing true includes inactive objects, so the older First comes ahead of l2 again.
    EXPECT_EQ(world().findObjectOfType<Linker>(true)->gameObject(), first);

    // Searches remember what a type matched; every change of the components
    // between two searches shows in the second.
    first->setActive(true);
    auto* l3 = hat->addComponent<Linker>();
    EXPECT_EQ(world().findObjectsOfType<Linker>(), (std::vector<Linker*>{first->getComponent<Linker>(), l2, l3}));
    // This removes the component alone. Its object stays, and so does Hat below it, which is why
    // l3 is still found.
    world().destroyImmediate(l2);
    EXPECT_EQ(world().findObjectsOfType<Linker>(), (std::vector<Linker*>{first->getComponent<Linker>(), l3}));
    world().destroy(first);
    // Destroy is deferred, so First leaves the search results only after this frame has ended.
    frame();
    EXPECT_EQ(world().findObjectOfType<Linker>(), l3);
    // Hat carries both l3 and the last HookRecorder, so removing it empties the searches for both
    // types.
    world().destroyImmediate(hat);
    EXPECT_TRUE(world().findObjectsOfType<Linker>().empty());
    EXPECT_EQ(world().findObjectOfType<HookRecorder>(), nullptr);
}

TEST_F(WorldTest, NamedMessagesReachEveryReceiverAndReportMissingOnes) {
    GameObject* o = world().create("Target");
    auto* l1 = o->addComponent<Linker>();
    auto* l2 = o->addComponent<Linker>();
    o->addComponent<HookRecorder>();

    // The result counts the components that took the message: both Linkers do, while the
    // HookRecorder on the same object has no such operation and adds nothing.
    EXPECT_EQ(world().sendMessage(o, "Ping"), 2);
    EXPECT_EQ(world().sendMessage(o, "Take", std::any(5)), 2);
    // One from Ping plus five from Take makes 6 on each component.
    EXPECT_EQ(l1->hits, 6);
    EXPECT_EQ(l2->hits, 6);
    EXPECT_FALSE(logged("no receiver"));

    // This quiet call has to come before the reporting one, because a "no receiver" line already
    // in the log would make the next check fail.
    EXPECT_EQ(world().sendMessage(o, "Missing", {}, SendMode::DontRequireReceiver), 0);
    EXPECT_FALSE(logged("no receiver"));
    EXPECT_EQ(world().sendMessage(o, "Missing"), 0);
    EXPECT_TRUE(logged("Missing has no receiver on \"Target\""));

    // The operation exists but refuses a string, which is reported differently from a missing
    // receiver.
    world().sendMessage(o, "Take", std::any(std::string("x")));
    EXPECT_TRUE(logged("argument of the wrong type"));
    EXPECT_EQ(world().sendMessage(nullptr, "Ping"), 0);
}

TEST_F(WorldTest, ScenesReplaceEachOtherAndSurvivorsStay) {
    // Scenes are loaded by their index in the build list, so the list has to be read first.
    ASSERT_TRUE(world().loadBuildList());
    ASSERT_TRUE(world().loadSceneNow(0));
    EXPECT_EQ(world().activeSceneBuildIndex(), 0);
    GameObject* keeper = world().find("Keeper");
    GameObject* temp = world().find("Temp");
    ASSERT_TRUE(keeper && temp);
    world().dontDestroyOnLoad(keeper);
    Ref<GameObject> k(keeper), t(temp);
    // Lets the level time grow past zero, so that its return to 0 after the next load can be seen.
    frames(10);
    EXPECT_GT(Time::levelTime(), 0.1f);

    EXPECT_TRUE(world().loadScene(1));
    // The first request wins: after the frame the active scene is 1, not 0.
    EXPECT_FALSE(world().loadScene(0)) << "a load requested while one is pending is ignored";
    EXPECT_TRUE(t) << "the load happens at the end of the frame";
    frame();
    EXPECT_EQ(world().activeSceneBuildIndex(), 1);
    EXPECT_TRUE(k);
    // Temp belonged to the old scene and was not marked to survive, so it goes while Keeper stays.
    EXPECT_FALSE(t);
    EXPECT_TRUE(world().find("Second"));
    EXPECT_EQ(Time::levelTime(), 0.0f);
    EXPECT_EQ(world().findObjectOfType<HookRecorder>()->gameObject(), keeper) << "survivors come first";
}

TEST_F(WorldTest, BrokenSceneFilesNeverCrashTheLoad) {
    ASSERT_TRUE(world().loadBuildList());
    ASSERT_TRUE(world().loadSceneNow(0));
    // The file is parsed before the loaded scene is given up, so a failure here leaves Temp in
    // place.
    EXPECT_FALSE(world().loadSceneFileNow("scenes/not_json.json"));
    EXPECT_TRUE(logged("scenes/not_json.json: not valid JSON"));
    EXPECT_TRUE(world().find("Temp")) << "an unreadable file keeps the loaded scene";
    EXPECT_FALSE(world().loadSceneFileNow("scenes/absent.json"));
    // An index outside the build list is refused at the request itself, without waiting for the
    // end of the frame.
    EXPECT_FALSE(world().loadScene(99));
}

TEST(WorldDeathTest, TheWorldNeedsARunningEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This test uses no fixture, so no Engine has been created when world() is called. The
    // expected text is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(world(), "th::world\\(\\) is the world of the running th::Engine: create the Engine");
}

}  // namespace
}  // namespace th::test
