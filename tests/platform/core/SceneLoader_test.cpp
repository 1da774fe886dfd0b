// Scene files: building objects from data, template instances and refusing broken data.
#include <gtest/gtest.h>

#include "CoreTestComponents.h"
#include "CoreTestSupport.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace th::test {
namespace {

class SceneLoaderTest : public JournalTest {};

// Each broken file is refused with the file and the JSON path named, and
// leaves no object behind.
TEST_F(SceneLoaderTest, BrokenDataIsRefusedWithFileAndPath) {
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

TEST_F(SceneLoaderTest, SceneFilesInstanceTemplatesWithOverrides) {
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
