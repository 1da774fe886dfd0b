// Scene files: building objects from data, template instances, and files
// that fail to build (the message names the file, the JSON path and the
// object, and the loaded scene stays as it was).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "CoreTestComponents.h"
#include "CoreTestSupport.h"
#include "TempDir.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"

namespace th::test {
namespace {

// Each test gets its own folder at the front of the data search path, so a scene it writes is
// found before one of the same name elsewhere.
class SceneLoaderTest : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        folder_ = uniqueTempDir("tarnhold-scenes-");
        std::filesystem::create_directories(folder_ / "scenes");
        // The folder is added to the path, not put in its place: scenes/instances.json and the
        // build list are never written by these tests and must still be found in the folders
        // behind it.
        auto path = dataSearchPath();
        path.insert(path.begin(), folder_.string());
        setDataSearchPath(path);
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    void writeScene(const std::string& name, const std::string& json) {
        // The stream is a temporary, so it is flushed and closed when this statement ends, and a
        // load on the next line sees the whole text. A second call with the same name replaces the
        // contents.
        std::ofstream(folder_ / "scenes" / name) << json;
    }
    std::filesystem::path folder_;
};

// Each broken file is refused with the file and the JSON path named, and
// leaves no object behind.
TEST_F(SceneLoaderTest, BrokenDataIsRefusedWithFileAndPath) {
    struct Case {
        const char* json;
        // A part of the expected text, looked up anywhere in the exception's message. Some entries
        // therefore leave out the start of the JSON path.
        const char* message;
    } cases[] = {
        {R"({"objects": [ {"components": [ {"type": "Nope"} ]} ]})",
         "/objects/0/components/0: unknown component type \"Nope\""},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"sped": 1}} ]} ]})",
         "/objects/0/components/0/fields/sped: unknown field \"sped\" of Linker"},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"speed": "fast"}} ]} ]})",
         "/fields/speed: expected a number"},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"target": "#nobody"}} ]} ]})",
         "/fields/target: reference \"#nobody\" names no object"},
        {R"({"objects": [ {"id": "x"}, {"components": [ {"type": "Linker", "fields": {"peer": "#x"}} ]} ]})",
         "/fields/peer: object \"GameObject\" has no component"},
        {R"({"objects": [ {"layer": 40} ]})", "/objects/0/layer: layers are 0 to 31"},
        {R"({"objects": [ {"colour": 1} ]})", "/objects/0/colour: unknown key"},
        {R"({"objects": [ {"children": [ {"id": "a"}, {"id": "a"} ]} ]})", "/children/1/id: id \"a\" is used twice"},
        {R"({"objects": [ {"template": "templates/missing.json"} ]})",
         "/objects/0/template: template templates/missing.json is broken"},
        {R"({"objects": [ {"template": "templates/self.json"} ]})", "templates nested too deeply"},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"list": [1, 2.5]}} ]} ]})",
         "/fields/list/1: expected a whole number"},
        {R"({"objects": {}})", "a scene file holds"},
        {R"({"objects": [ {"name": "Sea", "components": [ {"type": "Linker", "fields": {"speed": 250}} ]} ]})",
         "/fields/speed: field \"speed\" of Linker takes 0 to 100 units/s, not 250 (in object \"Sea\")"},
        {R"({"objects": [ {"components": [ {"type": "Linker", "fields": {"list": [1, -3]}} ]} ]})",
         "/fields/list/1: field \"list\" of Linker takes at least 0, not -3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        BuildOptions opt;
        // No such file is written in this test. The JSON comes straight from the table, and the
        // name is only handed to the builder.
        opt.file = "broken.json";
        try {
            buildSceneObjects(Json::parse(c.json), opt);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Checked after every case, since a fault can come late: in the "#x" case the first object
        // is valid and only the second one fails, yet neither may stay in the world.
        EXPECT_EQ(world().objectCount(), 0u);
    }
}

TEST_F(SceneLoaderTest, SceneFilesInstanceTemplatesWithOverrides) {
    ASSERT_TRUE(world().loadSceneFileNow("scenes/instances.json"));
    GameObject* a = world().find("BoatA");
    GameObject* b = world().find("BoatB");
    // Both pointers are dereferenced below, so a missing boat has to end the test here.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getComponent<Linker>()->speed, 3.0f) << "the template's value";
    EXPECT_EQ(b->getComponent<Linker>()->speed, 9.0f) << "overridden by the instance";
    EXPECT_EQ(b->getComponent<Linker>()->target.get(), world().find("Goal")) << "overrides use the scene's ids";
    EXPECT_EQ(a->getComponent<Linker>()->target.get(), a->children()[0]) << "the template's own ids stay inside";
    EXPECT_EQ(b->transform().position(), Vec3(2, 3, 0));
}

// `depth` objects, each the only child of the one before.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    // The innermost {} is an object as well, so nested(2) gives three objects and nested(63) gives
    // 64. Each wrapper adds two levels of JSON, an object and an array.
    s += "{}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

TEST_F(SceneLoaderTest, ABrokenSceneLoadedMidRunLeavesThePlayerWhereTheyWere) {
    struct Case {
        const char* what;
        std::string json;
        // The large cases are sized to reach one limit each. nested(100) in its scene is 2 + 200 +
        // 1 = 203 JSON levels, under 256, so the limit of 64 objects refuses it. nested(40000) is
        // about 1.2 million characters, under 4194304, so its depth is what counts. The 5 MiB
        // scene is valid JSON padded with spaces, so only its size is wrong.
        std::string message;
    } cases[] = {
        {"a name that is not text",
         R"({"objects": [ {"name": "Ship"}, {"name": 5, "children": [ {"name": "Mast"} ]} ]})",
         "broken.json: /objects/1/name: expected a string (in object 5)"},
        {"a fault in a named object's fields",
         R"({"objects": [ {"name": "Sea", "components": [ {"type": "HookRecorder", "fields": {"label": 3}} ]} ]})",
         "broken.json: /objects/0/components/0/fields/label: expected a string (in object \"Sea\")"},
        {"a fault in a child", R"({"objects": [ {"name": "Sea", "children": [ {"name": "Wave", "layer": 99} ]} ]})",
         "/objects/0/children/0/layer: layers are 0 to 31 (in object \"Wave\")"},
        {"objects nested 100 deep", R"({"objects": [ )" + nested(100) + "]}", "objects nested more than 64 deep"},
        // Refused before it is parsed: its tree's copies would recurse 80,000 deep.
        {"objects nested 40,000 deep", R"({"objects": [ )" + nested(40000) + "]}",
         "scenes/broken.json: not read: its JSON is nested more than 256 deep"},
        // Refused before it is read: a parsed tree costs many times its text.
        {"a scene of 5 MiB", R"({"objects": [)" + std::string(5u << 20, ' ') + "]}",
         "more than such a file can be (4194304)"},
    };
    ASSERT_TRUE(world().loadBuildList());
    ASSERT_TRUE(world().loadSceneNow(0));
    // Handles, not raw pointers: if a failed load did destroy these objects, the handles would
    // turn empty and the checks below would fail cleanly, where a raw pointer would dangle.
    Ref<GameObject> keeper(world().find("Keeper")), temp(world().find("Temp"));
    ASSERT_TRUE(keeper && temp);
    const int scene = world().activeScene().handle;
    const std::size_t objects = world().objectCount();
    // Moves the level clock off zero. Without these frames the levelTime check below could not
    // tell a clock that kept running from one that was reset.
    frames(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must log exactly one line, so lines from the case before have to go first.
        logs.clear();
        writeScene("broken.json", c.json);
        EXPECT_FALSE(world().loadSceneFileNow("scenes/broken.json"));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find(c.message), std::string::npos) << logs[0];
        EXPECT_TRUE(keeper && temp) << "the old scene was not destroyed";
        EXPECT_EQ(world().activeScene().handle, scene);
        EXPECT_EQ(world().objectCount(), objects) << "nothing of the broken scene is left";
        EXPECT_GT(Time::levelTime(), 0.0f) << "the level clock did not start again";
    }
    // One more frame after the last failure, so that a destruction merely put off until the next
    // frame would show as well.
    frame();
    EXPECT_TRUE(keeper && temp);
}

TEST_F(SceneLoaderTest, NestingUpToTheLimitLoadsAndTheNewSceneWakesAfterTheOldOneWent) {
    // The deepest scene accepted: 63 wrappers and the innermost object make 64, and one more would
    // be refused.
    writeScene("deep.json", R"({"objects": [ )" + nested(63) + "]}");
    ASSERT_TRUE(world().loadBuildList());
    ASSERT_TRUE(world().loadSceneNow(0));
    Ref<GameObject> temp(world().find("Temp"));
    ASSERT_TRUE(world().loadSceneFileNow("scenes/deep.json"));
    EXPECT_FALSE(temp);
    // Equal to the new scene's own objects, so nothing else is left in the world.
    EXPECT_EQ(world().objectCount(), 64u);
    EXPECT_EQ(world().activeScene().name, "deep");
}

TEST_F(SceneLoaderTest, AMissingDataFolderFileNamesTheFoldersSearched) {
    EXPECT_FALSE(world().loadSceneFileNow("scenes/absent.json"));
    ASSERT_EQ(logs.size(), 1u);
    // The expected text stops after the first folder, without a closing bracket, because the other
    // search folders may follow it. The test's own folder comes first since SetUp put it at the
    // front.
    EXPECT_NE(logs[0].find("scenes/absent.json: file not found in the data folders (" + folder_.string()),
              std::string::npos)
        << logs[0];
}

TEST_F(SceneLoaderTest, AFifoInPlaceOfASceneIsRefusedAtOnce) {
    // Opening a FIFO to read normally blocks until someone opens it to write. Nobody does here, so
    // a loader that opened it like a plain file would hang the test.
    ASSERT_EQ(::mkfifo((folder_ / "scenes" / "pipe.json").c_str(), 0644), 0);
    EXPECT_FALSE(world().loadSceneFileNow("scenes/pipe.json"));
    EXPECT_TRUE(logged("not a regular file") || logged("file not found")) << (logs.empty() ? "" : logs[0]);
}

// Contents parsed ahead stand in for the file once; the next read reads
// the file, and an offer for a file no longer found is not used.
TEST_F(SceneLoaderTest, OfferedContentsAreTakenOnceInPlaceOfTheFile) {
    writeScene("a.json", R"({"objects": [{"name": "FromFile"}]})");
    // Offers are made under the full path, while reads use the name relative to a data folder, so
    // the two meet only once the name has been resolved.
    const std::string full = (folder_ / "scenes" / "a.json").string();
    offerDataFile(full, Json::parse(R"({"objects": [{"name": "Offered"}]})"));
    EXPECT_EQ(readDataFile("scenes/a.json")["objects"][0]["name"], "Offered");
    EXPECT_EQ(readDataFile("scenes/a.json")["objects"][0]["name"], "FromFile");
    // This offer is dropped before any read takes it, so the next read must go to the file.
    offerDataFile(full, Json::parse(R"({"objects": []})"));
    dropOfferedDataFiles();
    EXPECT_EQ(readDataFile("scenes/a.json")["objects"][0]["name"], "FromFile");
    // gone.json is never written, and an offer alone does not make it exist: the read still
    // throws. The offer is left over, so it is dropped below to keep it from later tests.
    offerDataFile((folder_ / "scenes" / "gone.json").string(), Json::object());
    EXPECT_THROW(readDataFile("scenes/gone.json"), DataError);
    dropOfferedDataFiles();
}

}  // namespace
}  // namespace th::test
