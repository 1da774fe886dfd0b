/*
 * Checks that the data fingerprint changes with the files that are played and stays put for the
 * rest. The first test edits a private copy of the shipped data folder step by step, and the
 * second asks for a folder that does not exist.
 */
#include "platform/resources/DataFingerprint.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A copy of the shipped data: the fingerprint follows the files that shape
// play, byte for byte, and nothing else.
TEST(DataFingerprint, FollowsThePlayedFilesOnly) {
    th::test::TempDir dir;
    const fs::path root = dir.path() / "data";
    fs::copy(TARNHOLD_DATA_DIR, root, fs::copy_options::recursive);
    const std::string shipped = th::dataFingerprint(root);
    EXPECT_EQ(shipped, th::dataFingerprint(TARNHOLD_DATA_DIR));
    // The text is the eight-character prefix checked below plus 16 characters, as many as a 64-bit
    // value takes in hexadecimal.
    ASSERT_EQ(shipped.size(), 8u + 16u);
    EXPECT_EQ(shipped.rfind("fnv1a64:", 0), 0u);

    // Outside what is played: samples, hints, a scene not in the build list.
    write(root / "samples" / "extra.json", "{}");
    write(root / "service" / "hints.json", "{\"hints\": []}");
    write(root / "scenes" / "unlisted.json", "{}");
    EXPECT_EQ(th::dataFingerprint(root), shipped);

    struct Change {
        const char* file;
        const char* text;
    } changes[] = {{"templates/level/extra.json", "{}"},
                   {"scenes/level1.json", "{}"},
                   {"maps/sample_harbour.txt", "x"},
                   {"scenes/build.json", "{\"scenes\": [\"scenes/unlisted.json\"]}"}};
    std::string last = shipped;
    // The changes pile up in the same folder, so each result is compared with the one just before
    // it and every step has to alter the fingerprint by itself. The last step replaces the build
    // list with one naming the scene that made no difference above.
    for (const Change& c : changes) {
        write(root / c.file, c.text);
        const std::string now = th::dataFingerprint(root);
        EXPECT_NE(now, last) << c.file;
        last = now;
    }
}

TEST(DataFingerprint, MissingFolderIsAFingerprintToo) {
    th::test::TempDir dir;
    const std::string empty = th::dataFingerprint(dir.path() / "none");
    EXPECT_EQ(empty, th::dataFingerprint(dir.path() / "none"));
    EXPECT_NE(empty, th::dataFingerprint(TARNHOLD_DATA_DIR));
}

}  // namespace
