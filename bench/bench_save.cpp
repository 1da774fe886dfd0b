// Load and save of each save record: in memory (stream encode and decode)
// and through the files in the persistent data folder (read + decode;
// encode + atomic write with flush to the device).
#include "platform/core/Paths.h"
#include "progress/SaveData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Measures the cost of each record type with fixed sample values, so runs are comparable. Small
// factory functions build the samples, and registerRecord turns each factory into four named
// benchmarks, which call it once before their timed loop. The save and load benchmarks first point
// the persistent data path at one shared temporary folder; the encode and decode ones leave the
// disk alone.
SaveData::PlayerData player() {
    SaveData::PlayerData p;
    p.coins = 12345;
    p.skinColorValue = 0.25f;
    p.hairColorValue = 0.75f;
    return p;
}

SaveData::CorvaneLevelScores levelScores() {
    SaveData::CorvaneLevelScores s;
    s.corvaneLevelScores = std::vector<std::int32_t>{2400, 2950, 3900, 4100, 0, 0};
    return s;
}

SaveData::CorvaneCollectiveScores table() {
    SaveData::CorvaneCollectiveScores t;
    // The score table is an optional field; it must be given a value before the loop reaches
    // through it.
    t.corvaneCollectiveScores.emplace();
    // Rows differ only in their second and last entries: r = 0 has 2900 and 20000, r = 6 has 2894
    // and 19994.
    for (int r = 0; r < 7; ++r) t.corvaneCollectiveScores->push_back({2400, 2900 - r, 3900, 4800, 6000, 20000 - r});
    return t;
}

SaveData::CorvaneTutorial tutorial() {
    SaveData::CorvaneTutorial t;
    t.corvaneTutorialMessageAt = 3;
    t.corvaneTutorialEnabled = true;
    return t;
}

template <class R>
void encode(benchmark::State& state, R (*make)()) {
    R record = make();
    for (auto _ : state) benchmark::DoNotOptimize(SaveData::encode(record));
}

template <class R>
void decode(benchmark::State& state, R (*make)()) {
    auto bytes = SaveData::encode(make());
    for (auto _ : state) benchmark::DoNotOptimize(SaveData::decode<R>(bytes));
    // Turns the timing into a throughput: 1000 iterations over a 40-byte record would count as
    // 40,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

/// A persistent data folder of the benchmark's own under the system's temp
/// folder, removed when the program ends.
struct TempFolder {
    std::string path;
    TempFolder() {
        path = (std::filesystem::temp_directory_path() / "tarnhold-bench-save-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so path holds the real folder name
        // afterwards.
        if (!mkdtemp(path.data())) std::abort();
    }
    ~TempFolder() {
        // With an error code, a failed removal is reported in ec instead of being thrown out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void useTempFolder() {
    // Built on the first call only, so later benchmarks reuse the folder, and destroyed at normal
    // program exit.
    static const TempFolder folder;
    th::setPersistentDataPath(folder.path);
}

template <class R>
void save(benchmark::State& state, R (*make)()) {
    useTempFolder();
    R record = make();
    for (auto _ : state) benchmark::DoNotOptimize(SaveData::SaveLoad<R>::Save(record));
}

template <class R>
void load(benchmark::State& state, R (*make)()) {
    useTempFolder();
    // Writes the record first, so Load has a file to read even when a filter runs this benchmark
    // alone.
    SaveData::SaveLoad<R>::Save(make());
    for (auto _ : state) benchmark::DoNotOptimize(SaveData::SaveLoad<R>::Load());
}

template <class R>
void registerRecord(const std::string& name, R (*make)()) {
    benchmark::RegisterBenchmark(("encode/" + name).c_str(), [make](benchmark::State& s) { encode<R>(s, make); });
    benchmark::RegisterBenchmark(("decode/" + name).c_str(), [make](benchmark::State& s) { decode<R>(s, make); });
    // Wall time is used here because waiting for the disk does not show up as CPU time.
    benchmark::RegisterBenchmark(("Save/" + name).c_str(), [make](benchmark::State& s) {
        save<R>(s, make);
    })->UseRealTime();
    benchmark::RegisterBenchmark(("Load/" + name).c_str(), [make](benchmark::State& s) {
        load<R>(s, make);
    })->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    registerRecord("PlayerData", player);
    registerRecord("CorvaneLevelScores", levelScores);
    registerRecord("CorvaneCollectiveScores", table);
    registerRecord("CorvaneTutorial", tutorial);
    // Initialize takes the flags it knows out of argv; anything left over ends the program with 1
    // before a benchmark runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
