// The type registry: one description per component type, found by name or
// by C++ type, with its fields in declaration order and its named operations.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "CoreTestComponents.h"
#include "CoreTestSupport.h"
#include "platform/core/TypeRegistry.h"

namespace th::test {
namespace {

class TypeRegistryTest : public EngineTest {};

TEST_F(TypeRegistryTest, ATypeIsOneDescriptionFoundByNameAndByType) {
    auto& registry = TypeRegistry::instance();
    const TypeInfo* byName = registry.byName("Linker");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName, registry.byType(typeid(Linker)));
    EXPECT_EQ(registry.byName("NoSuchType"), nullptr);

    Strings fields;
    for (const auto& f : byName->fields) fields.push_back(f.name);
    EXPECT_EQ(fields, (Strings{"target", "peer", "speed", "list"})) << "declaration order";
    EXPECT_NE(byName->findField("speed"), nullptr);
    EXPECT_EQ(byName->findField("sped"), nullptr);
    auto made = byName->create();
    EXPECT_NE(dynamic_cast<Linker*>(made.get()), nullptr);

    auto all = registry.all();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; }));
}

TEST_F(TypeRegistryTest, NamedOperationsRefuseArgumentsOfTheWrongType) {
    auto* linker = world().create("L")->addComponent<Linker>();
    const TypeInfo* type = TypeRegistry::instance().byType(typeid(Linker));
    const MethodInfo* take = type->findMethod("Take");
    const MethodInfo* ping = type->findMethod("Ping");
    ASSERT_TRUE(take && ping);
    EXPECT_EQ(type->findMethod("Missing"), nullptr);
    EXPECT_TRUE(take->call(*linker, std::any(4)));
    EXPECT_FALSE(take->call(*linker, std::any(std::string("4"))));
    EXPECT_FALSE(take->call(*linker, std::any())) << "a missing argument";
    EXPECT_TRUE(ping->call(*linker, std::any()));
    EXPECT_EQ(linker->hits, 5);
}

TEST(TypeRegistryDeathTest, ASecondTypeUnderATakenNameStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TypeRegistry::instance().add("Linker", typeid(int), nullptr, 0, nullptr),
                 "component type \"Linker\" is registered twice.*share one registered name");
}

}  // namespace
}  // namespace th::test
