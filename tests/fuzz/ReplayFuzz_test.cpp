// Fuzzing the input-recording reader. One entry point serves two builds: in
// the test binary a bounded, seeded random-mutation run over recordings the
// game wrote; with -DTARNHOLD_LIBFUZZER (clang, see cmake/parts/fuzz.cmake)
// the libFuzzer entry point.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/core/CommandLine.h"
#include "platform/input/Input.h"

namespace {

/// Reads `bytes` as GameRun reads a recording: the header line, then a
/// frame a line. Any failure other than a clean refusal is a crash for the
/// sanitizers to catch; a frame the reader accepted whose recording (as the
/// recorder writes it) reads back differently is reported through `broken`.
void fuzzOne(std::span<const std::uint8_t> bytes, void (*broken)(const std::string& why)) {
    constexpr std::size_t kLine = 1 << 20;  // the reader's cap on a line
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t at = 0;
    bool header = true;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end - at > kLine) return;  // refused before it is read whole
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        std::string problem;
        if (header) {
            th::RunOptions run;
            if (!th::readReplayHeader("fuzz.jsonl", line, run, problem)) return;
            header = false;
            continue;
        }
        double dt = 0;
        th::InputFrame input;
        if (!th::readReplayFrame(line, dt, input, problem)) return;
        const std::string written = nlohmann::json{{"dt", dt}, {"input", th::toJson(input)}}.dump();
        double dtAgain = 0;
        th::InputFrame again;
        if (!th::readReplayFrame(written, dtAgain, again, problem)) {
            broken("the recorder's line of an accepted frame is refused: " + problem + ": " + written);
        } else if (dtAgain != dt || th::toJson(again) != th::toJson(input)) {
            broken("an accepted frame reads back differently: " + written);
        }
    }
}

}  // namespace

#ifdef TARNHOLD_LIBFUZZER

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzOne({data, size}, [](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    });
    return 0;
}

#else

#include <gtest/gtest.h>

#include <random>

#include "fuzz/TextMutator.h"

namespace {

TEST(ReplayFuzz, RandomMutationsOfRecordingsFailCleanly) {
    const std::string seeds[] = {
        "{\"scene\":2,\"seed\":7,\"tarnhold-record\":1}\n"
        "{\"dt\":0.016,\"input\":{}}\n"
        "{\"dt\":0.017,\"input\":{\"mouse\":[120.5,300],\"held\":1,\"pressed\":1,\"keysPressed\":[\"Escape\"]}}\n",
        "{\"scene\":7,\"tarnhold-record\":1}\n{\"dt\":1e9,\"input\":{\"touches\":[{\"id\":1,\"phase\":\"began\",\"x\":3,\"y\":4}]}}\n",
    };
    std::mt19937 rng(20270104);  // fixed: a failure reproduces
    static std::string firstBroken;
    for (int i = 0; i < 20000; ++i) {
        std::string input = seeds[static_cast<std::size_t>(i) % std::size(seeds)];
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c) th::fuzz::mutateText(input, rng);
        fuzzOne({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, [](const std::string& why) {
            if (firstBroken.empty()) firstBroken = why;
        });
    }
    // Nesting far past the limit is refused before parsing, as a clean refusal.
    const std::string deep =
        "{\"scene\":2,\"tarnhold-record\":1}\n{\"dt\":0.016,\"input\":{\"mouse\":" + std::string(300000, '[') +
        std::string(300000, ']') + "}}\n";
    fuzzOne({reinterpret_cast<const std::uint8_t*>(deep.data()), deep.size()},
            [](const std::string& why) { firstBroken = why; });
    EXPECT_EQ(firstBroken, "");
}

}  // namespace

#endif
