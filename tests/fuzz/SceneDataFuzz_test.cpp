// Fuzzing the scene-data reader: JSON text as a scene file, checked for size
// and depth, parsed and built into a headless engine's world with every
// component type of the game. One entry point serves two builds: in the
// test binary a bounded, seeded random-mutation run over small scenes; with
// -DTARNHOLD_LIBFUZZER (clang, see cmake/parts/fuzz.cmake) the libFuzzer
// entry point, seeded with the shipped templates.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/JsonBounds.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"

namespace {

/// Reads `bytes` as readDataFile does and builds what it holds: a scene's
/// objects or a template's object, without waking them (what a load checks
/// before it runs anything). Any failure other than a DataError is a crash
/// for the sanitizers to catch.
void fuzzOne(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > th::kMaxDataFileBytes) return;
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!th::jsonDepthProblem(text).empty()) return;
    const th::Json j = th::Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return;
    th::EngineConfig cfg;
    cfg.headless = true;
    th::Engine engine(cfg);
    th::BuildOptions options;
    options.file = "fuzz.json";
    options.wake = false;
    try {
        if (j.contains("objects")) th::buildSceneObjects(j, options);
        else if (j.contains("object")) th::buildObject(j["object"], options);
    } catch (const th::DataError&) {}
}

}  // namespace

#ifdef TARNHOLD_LIBFUZZER

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    th::setLogSink([](th::LogLevel, std::string_view) {});  // data faults are logged, not news here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzOne({data, size});
    return 0;
}

#else

#include <gtest/gtest.h>

#include <random>

#include "fuzz/TextMutator.h"

namespace {

TEST(SceneDataFuzz, RandomMutationsOfSceneDataFailCleanly) {
    const std::string seeds[] = {
        R"({"objects": [{"name": "Sea", "id": "sea", "position": [0, 0, 0], "components": [
            {"type": "SpriteRenderer", "fields": {"sprite": "Sea", "sortingOrder": -5}},
            {"type": "BoxCollider2D", "fields": {"size": [2, 1], "isTrigger": true}}],
          "children": [{"name": "Chest", "position": [1, 2], "scale": 0.5,
            "components": [{"type": "Treasure", "fields": {"reachedDistance": 0.25}}]}]}]})",
        R"({"objects": [{"name": "Spawn", "components": [
            {"type": "NPCSpawnPoint", "fields": {"randomRadius": 0.6}},
            {"type": "SoundSource", "fields": {"clip": null, "volume": 0.5, "loop": true}},
            {"type": "CircleCollider2D", "fields": {"radius": 0.25, "offset": [0, 1]}}]},
          {"name": "Ref", "components": [{"type": "Camera", "fields": {"orthographicSize": 5}}]}]})",
        R"({"object": {"name": "Boat", "rotation": 90, "components": [
            {"type": "PolygonCollider2D", "fields": {"points": [[0, 0], [2, 0], [2, 1], [0, 2]]}}]}})",
    };
    const th::LogSink old = th::setLogSink([](th::LogLevel, std::string_view) {});
    std::mt19937 rng(20270104);  // fixed: a failure reproduces
    for (int i = 0; i < 400; ++i) {
        std::string input = seeds[static_cast<std::size_t>(i) % std::size(seeds)];
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c) th::fuzz::mutateText(input, rng);
        fuzzOne({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
    }
    th::setLogSink(old);
    SUCCEED() << "no crash, hang or sanitizer report";
}

}  // namespace

#endif
