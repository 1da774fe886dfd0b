// The type registry: one description per component type, found by name or
// by C++ type, with its fields in declaration order and its named operations.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "CoreTestComponents.h"
#include "CoreTestSupport.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"

namespace th::test {
namespace {

class TypeRegistryTest : public EngineTest {};

TEST_F(TypeRegistryTest, ATypeIsOneDescriptionFoundByNameAndByType) {
    auto& registry = TypeRegistry::instance();
    const TypeInfo* byName = registry.byName("Linker");
    ASSERT_NE(byName, nullptr);
    // The pointers themselves are compared: both lookups must return the same description, not two
    // equal ones.
    EXPECT_EQ(byName, registry.byType(typeid(Linker)));
    EXPECT_EQ(registry.byName("NoSuchType"), nullptr);

    Strings fields;
    for (const auto& f : byName->fields) fields.push_back(f.name);
    EXPECT_EQ(fields, (Strings{"target", "peer", "speed", "list"})) << "declaration order";
    EXPECT_NE(byName->findField("speed"), nullptr);
    EXPECT_EQ(byName->findField("sped"), nullptr);
    auto made = byName->create();
    // The cast checks the real type of the object behind the returned pointer.
    EXPECT_NE(dynamic_cast<Linker*>(made.get()), nullptr);

    auto all = registry.all();
    EXPECT_TRUE(
        std::is_sorted(all.begin(), all.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; }));
}

// Refused calls must leave the component untouched, so the hit count at the end adds up the
// accepted calls alone.
TEST_F(TypeRegistryTest, NamedOperationsRefuseArgumentsOfTheWrongType) {
    auto* linker = world().create("L")->addComponent<Linker>();
    const TypeInfo* type = TypeRegistry::instance().byType(typeid(Linker));
    const MethodInfo* take = type->findMethod("Take");
    const MethodInfo* ping = type->findMethod("Ping");
    ASSERT_TRUE(take && ping);
    EXPECT_EQ(type->findMethod("Missing"), nullptr);
    EXPECT_TRUE(take->call(*linker, std::any(4)));
    // The argument is matched by its type and not converted, so the string "4" does not pass for
    // the number 4.
    EXPECT_FALSE(take->call(*linker, std::any(std::string("4"))));
    EXPECT_FALSE(take->call(*linker, std::any())) << "a missing argument";
    EXPECT_TRUE(ping->call(*linker, std::any()));
    // Take adds its argument and Ping adds one: 4 + 1 = 5. Had a refused call got through to the
    // component, the sum could differ.
    EXPECT_EQ(linker->hits, 5);
}

TEST_F(TypeRegistryTest, HintsDescribeFieldsAndIgnoredKeysAreDroppedQuietly) {
    const TypeInfo* type = TypeRegistry::instance().byName("Linker");
    ASSERT_NE(type, nullptr);
    const FieldInfo* speed = type->findField("speed");
    // The text depends on which bounds a field has: both give "0 to 100", a lower one alone gives
    // "at least 0", and none gives an empty string.
    EXPECT_EQ(speed->rangeText(), "0 to 100");
    EXPECT_EQ(speed->hints.unit, "units/s");
    EXPECT_EQ(type->findField("list")->rangeText(), "at least 0");
    EXPECT_EQ(type->findField("target")->rangeText(), "");
    EXPECT_EQ(type->defaults(), (Json{{"target", nullptr}, {"peer", nullptr}, {"speed", 1.0}, {"list", Json::array()}}))
        << "a new component's values";

    // Old keys beside real ones: the real ones are read, the old ones leave
    // no trace, not even in a dump.
    BuildOptions opt;
    opt.file = "old.json";
    // oldSpeed and trail are on Linker's list of ignored keys, which the listing below prints, so
    // loading them logs nothing.
    auto roots = buildSceneObjects(
        Json::parse(
            R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"oldSpeed": 7, "speed": 4, "trail": [1]}} ]} ]})"),
        opt);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->getComponent<Linker>()->speed, 4.0f);
    EXPECT_TRUE(logs.empty()) << logs.front();
    // The dump is made from the live component, so a key that was merely skipped on loading but
    // stored somewhere would show up here.
    const Json fields = dumpObject(*roots[0])["components"][0]["fields"];
    EXPECT_FALSE(fields.contains("oldSpeed") || fields.contains("trail")) << fields.dump();

    const std::string listing = describeFields(*type);
    // Each fragment includes its column padding and line end, so a change in the width of the name
    // or value column breaks these checks as well as a change of content.
    for (const char* line : {"  speed   1.0   0 to 100 units/s\n", "  list    []    at least 0\n", "  target  null\n",
                             "ignored keys: oldSpeed, trail\n", "operations: Ping, Take\n"}) {
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    }
    // Searching backwards from position 0 can match only at the very start, so this requires the
    // listing to begin with the type's name.
    EXPECT_EQ(listing.rfind("Linker\n", 0), 0u) << listing;
}

TEST(TypeRegistryDeathTest, ASecondTypeUnderATakenNameStopsTheProgram) {
    // In this style the test program is started afresh for the dying statement, so threads already
    // running here do not disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The C++ type differs and the other arguments are empty, so the name alone must cause the
    // stop. The statement runs in a child process, and the registry of this one keeps its single
    // Linker.
    EXPECT_DEATH(TypeRegistry::instance().add("Linker", typeid(int), nullptr, 0, nullptr),
                 "component type \"Linker\" is registered twice.*share one registered name");
}

}  // namespace
}  // namespace th::test
