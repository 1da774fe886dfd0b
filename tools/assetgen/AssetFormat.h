// File formats shared by the asset generator, tarnhold-tool and the tests:
// mono clips as 16-bit PCM WAV or Ogg Vorbis, the sprite file naming rule and
// the PNG header check. Nothing here draws or synthesises; it only reads and writes bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 44100;        // every clip and track
constexpr double kMaxPeak = 0.891250938;  // -1 dBFS, the loudest sample allowed

/// A mono clip as signed 16-bit samples (from a WAV, or decoded from Ogg Vorbis).
struct WavClip {
    int sampleRate = kSampleRate;
    std::vector<int16_t> samples;

    double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0.0; }
    /// Largest |sample| as a fraction of full scale (32768), 0 for an empty clip.
    double peak() const;
};

/// Converts float samples (full scale = 1) to 16 bits, rounding to nearest and
/// clamping; callers keep their mix below full scale so the clamp never acts.
WavClip toWavClip(const std::vector<float>& samples, int sampleRate = kSampleRate);

/// Encodes mono float samples (full scale = 1) as Ogg Vorbis at `quality`
/// (-0.1 .. 1, libvorbis's VBR scale). The same samples always give the same
/// bytes. Returns false with `error` set when encoding or writing fails.
bool writeOgg(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate, float quality,
              std::string& error);

/// Decodes an Ogg Vorbis file to 16 bits (channels mixed down). Returns false
/// with a message naming the file and the fault.
bool readOgg(const std::filesystem::path& path, WavClip& clip, std::string& error);

/// Reads a clip that is WAV or Ogg Vorbis, told apart by its first bytes.
bool readClip(const std::filesystem::path& path, WavClip& clip, std::string& error);

/// Writes a canonical 44-byte-header PCM WAV. Returns false with `error` set on I/O failure.
bool writeWav(const std::filesystem::path& path, const WavClip& clip, std::string& error);

/// Reads a 16-bit mono PCM WAV, skipping chunks other than "fmt " and "data".
/// Returns false with a message naming the file and the fault for anything else.
bool readWav(const std::filesystem::path& path, WavClip& clip, std::string& error);

/// The file of sprite `name`, relative to the generated folder:
/// "Pirates/Pawn/Idle_West_0" -> "sprites/pirates/pawn/idle_west_0.png".
std::string spriteFileFor(const std::string& name);

/// Facts from a PNG's signature and IHDR chunk.
struct PngInfo {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = 0;     // 6 = RGBA
    bool hasTime = false;  // a tIME chunk, which would make builds differ
};

/// Reads the chunk list of a PNG file. Returns false with `error` set when the
/// file is missing, truncated or not a PNG.
bool readPngInfo(const std::filesystem::path& path, PngInfo& info, std::string& error);

/// Decibels relative to full scale of a linear peak (-inf for 0).
double toDbfs(double linear);

}  // namespace assetgen
