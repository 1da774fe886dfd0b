// The data the game ships: every scene file and every template builds from
// its data without a message (a value outside a field's range would be
// refused), and keys that older files still carry for fields the game no
// longer has are dropped quietly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/CoreTestSupport.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"

namespace th::test {
namespace {

namespace fs = std::filesystem;

class ShippedDataTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/../data", std::string(TARNHOLD_BIN_DIR) + "/generated"});
    }
    /// The data-relative names of the .json files in `folder` and below.
    static std::vector<std::string> dataFiles(const std::string& folder) {
        const fs::path root = fs::path(TARNHOLD_TEST_DIR).parent_path() / "data";
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            if (e.is_regular_file() && e.path().extension() == ".json")
                out.push_back(fs::relative(e.path(), root).string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    /// Builds `scene` without waking it and removes it again; the error, if any.
    static std::string build(const Json& scene, const std::string& file) {
        BuildOptions opt;
        opt.file = file;
        opt.wake = false;
        try {
            for (GameObject* o : buildSceneObjects(scene, opt)) world().destroyImmediate(o);
        } catch (const DataError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(ShippedDataTest, EverySceneAndTemplateBuildsWithoutAMessage) {
    int scenes = 0;
    for (const auto& file : dataFiles("scenes")) {
        SCOPED_TRACE(file);
        const Json scene = readDataFile(file);
        if (scene.contains("scenes")) continue;  // a build list
        ++scenes;
        EXPECT_EQ(build(scene, file), "");
    }
    EXPECT_GE(scenes, 10);
    for (const auto& file : dataFiles("templates")) {
        SCOPED_TRACE(file);
        std::string error;
        EXPECT_NE(Template::load(file, &error), nullptr) << error;
    }
    EXPECT_TRUE(logs.empty()) << logs.front();
    EXPECT_EQ(world().objectCount(), 0u);
}

TEST_F(ShippedDataTest, KeysOfRemovedFieldsAreDroppedAndRangesNameTheObject) {
    const Json old = Json::parse(R"({"objects": [ {"name": "Old", "components": [
        {"type": "PlayerController", "fields": {"tapWaterPrefab": "templates/effects/tap.json", "score": 3}},
        {"type": "NPCSpawnPoint", "fields": {"spawnOnScreenEdge": false, "number": 9}},
        {"type": "NPCBugger", "fields": {"DistractedAnims": 2, "hitpoints": 40}},
        {"type": "NextWaveEffect", "fields": {"maxWaves": 5}} ]} ]})");
    BuildOptions opt;
    opt.file = "old.json";
    opt.wake = false;
    const auto roots = buildSceneObjects(old, opt);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_TRUE(logs.empty()) << logs.front();
    const std::string dump = dumpObject(*roots[0]).dump();
    for (const char* key : {"tapWaterPrefab", "spawnOnScreenEdge", "\"number\"", "DistractedAnims", "maxWaves"}) {
        EXPECT_EQ(dump.find(key), std::string::npos) << key;
    }
    world().destroyImmediate(roots[0]);

    const std::string error = build(Json::parse(R"({"objects": [ {"name": "Spawner", "components": [
        {"type": "NPCWaveSpawner", "fields": {"waveDelay": -2}} ]} ]})"),
                                    "waves.json");
    EXPECT_EQ(error,
              "waves.json: /objects/0/components/0/fields/waveDelay: field \"waveDelay\" of NPCWaveSpawner takes "
              "at least 0 s, not -2 (in object \"Spawner\")");
}

}  // namespace
}  // namespace th::test
