// Ogg Vorbis clips from the generator's encoder through the engine's reader:
// the engine hears what was encoded, with the exact length, and a damaged file
// is refused with a message (or at worst decodes to noise), never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "assetgen/AssetFormat.h"
#include "platform/sound/AudioClip.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::vector<unsigned char>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Start offsets of the Ogg pages of a well-formed file.
std::vector<size_t> pageStarts(const std::vector<unsigned char>& b) {
    std::vector<size_t> starts;
    for (size_t pos = 0; pos + 27 <= b.size();) {
        starts.push_back(pos);
        size_t body = 0;
        for (size_t i = 0; i < b[pos + 26]; ++i) body += b[pos + 27 + i];
        pos += 27 + b[pos + 26] + body;
    }
    return starts;
}

class OggClip : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = th::test::uniqueTempDir("tarnhold_ogg_");
        // Two seconds of a decaying 440 Hz tone over quiet noise: enough
        // bits for several audio pages.
        uint32_t seed = 1;
        for (int i = 0; i < 2 * kRate + 123; ++i) {
            const double t = double(i) / kRate;
            seed = seed * 1664525u + 1013904223u;
            const double noise = 0.05 * (double(seed >> 8) / double(1 << 24) - 0.5);
            tone_.push_back(float(0.5 * std::sin(2 * M_PI * 440 * t) * std::exp(-t) + noise));
        }
        std::string error;
        ASSERT_TRUE(assetgen::writeOgg(dir_ / "tone.ogg", tone_, kRate, 0.6f, error)) << error;
        good_ = slurp(dir_ / "tone.ogg");
    }
    void TearDown() override { th::test::removeTempDir(dir_); }

    static constexpr int kRate = 44100;
    fs::path dir_;
    std::vector<float> tone_;
    std::vector<unsigned char> good_;
};

TEST_F(OggClip, EngineReadsTheEncodedClipWithItsExactLength) {
    th::AudioClip clip;
    std::string error;
    ASSERT_TRUE(th::readSoundFile((dir_ / "tone.ogg").string(), clip, error)) << error;
    EXPECT_EQ(clip.sampleRate, kRate);
    ASSERT_EQ(clip.samples.size(), tone_.size()) << "the last page's position trims the final block";
    double signal = 0, noise = 0;
    for (size_t i = 0; i < tone_.size(); ++i) {
        signal += double(tone_[i]) * tone_[i];
        noise += std::pow(double(clip.level(i)) - tone_[i], 2);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 25.0) << "decoded tone is far from the one encoded";

    // The tools' decoder (libvorbisfile) hears the same.
    assetgen::WavClip tools;
    ASSERT_TRUE(assetgen::readClip(dir_ / "tone.ogg", tools, error)) << error;
    ASSERT_EQ(tools.samples.size(), clip.samples.size());
    for (size_t i = 0; i < clip.samples.size(); i += 97)
        ASSERT_NEAR(tools.samples[i] / 32767.0, clip.level(i), 2e-3) << "sample " << i;
}

// Sets the granule position (the stream's length so far) of the page at
// `page` and its checksum to match, as an encoder would have written them.
void setGranule(std::vector<unsigned char>& b, size_t page, uint64_t granule) {
    for (int i = 0; i < 8; ++i) b[page + 6 + size_t(i)] = static_cast<unsigned char>(granule >> (8 * i));
    size_t end = page + 27 + b[page + 26];
    for (size_t i = 0; i < b[page + 26]; ++i) end += b[page + 27 + i];
    for (int i = 0; i < 4; ++i) b[page + 22 + size_t(i)] = 0;
    uint32_t crc = 0;  // Ogg's CRC-32: polynomial 0x04c11db7, not reflected, from 0
    for (size_t i = page; i < end; ++i) {
        crc ^= uint32_t(b[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) b[page + 22 + size_t(i)] = static_cast<unsigned char>(crc >> (8 * i));
}

TEST_F(OggClip, TheLengthComesFromTheLastPageAndATooLongClipIsRefusedBeforeDecoding) {
    int rate = 0;
    size_t frames = 0;
    std::string error;
    ASSERT_TRUE(th::readSoundLength((dir_ / "tone.ogg").string(), rate, frames, error)) << error;
    EXPECT_EQ(rate, kRate);
    EXPECT_EQ(frames, tone_.size());
    // Three hours of audio by its last page, as a file of hours of silence
    // says in half a megabyte: refused from the page, not after the decode.
    auto hours = good_;
    setGranule(hours, pageStarts(good_).back(), uint64_t(3) * 3600 * kRate);
    writeBytes(dir_ / "hours.ogg", hours);
    th::AudioClip clip;
    EXPECT_FALSE(th::readSoundFile((dir_ / "hours.ogg").string(), clip, error));
    EXPECT_NE(error.find("lasts 10800 s (476280000 samples), more than a clip may"), std::string::npos) << error;
    EXPECT_TRUE(clip.samples.empty());
    EXPECT_FALSE(th::readSoundLength((dir_ / "hours.ogg").string(), rate, frames, error));
    EXPECT_NE(error.find("more than a clip may"), std::string::npos) << error;
}

TEST_F(OggClip, DamagedFilesAreRefusedWithAReason) {
    const std::vector<size_t> pages = pageStarts(good_);
    ASSERT_GE(pages.size(), 4u) << "the fixture needs header pages and several audio pages";
    auto cut = [&](size_t n) { return std::vector<unsigned char>(good_.begin(), good_.begin() + long(n)); };
    auto withJunk = [&] {
        auto b = good_;
        b.insert(b.end(), {'j', 'u', 'n', 'k'});
        return b;
    };
    auto badHeader = [&] {
        auto b = good_;
        const size_t body = pages[1] + 27 + b[pages[1] + 26];  // the comment and codebook packets
        for (size_t i = body + 40; i < body + 80; ++i) b[i] ^= 0xff;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", {}, "not a sound file"},
        {"garbage", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a sound file"},
        {"only the capture pattern", cut(4), "no Ogg page"},
        {"cut inside the first page", cut(20), "no Ogg page"},
        {"cut inside a page's segment table", cut(pages[1] + 28), "cut short"},
        {"cut inside an audio page", cut(pages[3] + 100), "cut short"},
        {"last page missing", cut(pages.back()), "no end-of-stream page"},
        {"junk after the end", withJunk(), "after the end of the stream"},
        {"damaged headers", badHeader(), "headers are damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "bad.ogg";
        writeBytes(file, c.bytes);
        th::AudioClip clip;
        std::string error;
        EXPECT_FALSE(th::readSoundFile(file.string(), clip, error));
        EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Pages carry no checksum the decoder checks, so bytes flipped inside the
// audio may decode to noise; what matters is that no damage crashes the
// reader (this runs under the address and undefined-behaviour sanitizers).
TEST_F(OggClip, FlippedBytesAnywhereNeverCrashTheReader) {
    const fs::path file = dir_ / "flipped.ogg";
    int refused = 0;
    for (size_t at = 0; at < good_.size(); at += 1 + good_.size() / 100) {
        auto b = good_;
        b[at] ^= 0x5a;
        writeBytes(file, b);
        th::AudioClip clip;
        std::string error;
        if (!th::readSoundFile(file.string(), clip, error)) {
            ++refused;
            EXPECT_FALSE(error.empty()) << "byte " << at;
        } else {
            EXPECT_LE(clip.samples.size(), tone_.size() + 8192) << "byte " << at;
        }
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
