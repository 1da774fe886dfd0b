// Fuzzing the stream reader. One entry point serves two builds: in the test
// binary a bounded, seeded random-mutation run over the Mono-written save
// files; with -DTARNHOLD_LIBFUZZER (clang, see cmake/parts/save.cmake) the
// libFuzzer entry point.
#include "platform/save/NrbfReader.h"
#include "platform/save/NrbfWriter.h"
#include "progress/SaveData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

/// Runs one input through the reader, the save-record decoder, and the
/// writer on whatever the reader accepted. Any failure other than a clean
/// FormatError is a crash for the sanitizers to catch; a stream our writer
/// produced that our reader refuses is reported through `broken`.
void fuzzOne(std::span<const std::uint8_t> bytes, void (*broken)(const char* why)) {
    // A record read is written back with the members it kept, and reads again.
    try {
        SaveData::AnyRecord record = SaveData::decodeAny(bytes);
        auto again = std::visit([](const auto& r) { return SaveData::encode(r); }, record);
        try {
            SaveData::decodeAny(again);
        } catch (const th::nrbf::FormatError& e) {
            broken(e.what());
        }
    } catch (const th::nrbf::FormatError&) {}
    std::vector<std::uint8_t> again;
    try {
        th::nrbf::Document doc = th::nrbf::read(bytes);
        again = th::nrbf::write(doc);
    } catch (const th::nrbf::FormatError&) {
        return;
    }
    try {
        th::nrbf::read(again);
    } catch (const th::nrbf::FormatError& e) {
        broken(e.what());
    }
}

}  // namespace

#ifdef TARNHOLD_LIBFUZZER

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzOne({data, size}, [](const char* why) {
        std::fprintf(stderr, "the writer's stream of an accepted input is refused: %s\n", why);
        std::abort();
    });
    return 0;
}

#else

#include "platform/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

/// One random change of the kinds that break binary formats: flipped bits,
/// boundary bytes and 32-bit values (lengths, ids), cuts, insertions,
/// deletions and repeated ranges.
void mutate(std::vector<std::uint8_t>& b, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    static constexpr std::uint32_t interesting[] = {0,     1,      2,          0x7F,       0x80,       0xFF,
                                                    0x100, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 1000000};
    switch (pick(7)) {
        case 0:
            if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
            break;
        case 1:
            if (!b.empty()) b[pick(b.size())] = static_cast<std::uint8_t>(interesting[pick(std::size(interesting))]);
            break;
        case 2:
            if (b.size() >= 4) {
                std::size_t at = pick(b.size() - 3);
                std::uint32_t v = interesting[pick(std::size(interesting))];
                for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
            break;
        case 3: b.resize(pick(b.size() + 1)); break;
        case 4:
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), static_cast<std::uint8_t>(pick(256)));
            break;
        case 5:
            if (!b.empty()) {
                std::size_t at = pick(b.size());
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                        b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + 1 + pick(16))));
            }
            break;
        default:
            if (!b.empty()) {
                std::size_t at = pick(b.size());
                std::size_t len = std::min(b.size() - at, 1 + pick(64));
                std::vector<std::uint8_t> copy(b.begin() + static_cast<std::ptrdiff_t>(at),
                                               b.begin() + static_cast<std::ptrdiff_t>(at + len));
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), copy.begin(), copy.end());
            }
            break;
    }
}

TEST(NrbfFuzz, RandomMutationsOfMonoFilesFailCleanly) {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(TARNHOLD_TEST_DIR) + "/progress/mono/golden")) {
        if (e.path().extension() == ".gd") seeds.push_back(th::test::readBytes(e.path().string()));
    }
    ASSERT_FALSE(seeds.empty());
    std::mt19937 rng(20240611);  // fixed: a failure reproduces
    static std::string firstBroken;
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> input = seeds[static_cast<std::size_t>(i) % seeds.size()];
        int changes = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c) mutate(input, rng);
        fuzzOne(input, [](const char* why) {
            if (firstBroken.empty()) firstBroken = why;
        });
    }
    EXPECT_EQ(firstBroken, "") << "a stream written from an accepted input was refused";
}

}  // namespace

#endif
