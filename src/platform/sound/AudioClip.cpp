/*
 * Turns sound files into mono 16-bit clips and resolves clip names found in JSON data. A file is
 * read whole under a size cap, then its first four bytes choose the decoder: Ogg data goes to
 * functions defined elsewhere, RIFF data to the WAV parser here. That parser first walks the
 * chunks, then checks the format, and only then writes to the clip, so a refused WAV leaves the
 * caller's clip as it was. Failures return false with a message that starts with the file's name.
 */
#include "platform/sound/AudioClip.h"

#include <cstdint>
#include <cstring>

#include "platform/core/Files.h"
#include "platform/resources/Resources.h"

namespace th {
namespace {

// Larger sound files are refused before they are read (a WAV of the longest
// clip in 16-bit stereo is 58 MB; compressed music is far smaller).
constexpr std::size_t kMaxSoundFileBytes = std::size_t{64} << 20;

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Expects `bits` to be 8, 16, 24 or 32, and 32 when `isFloat` is set; readWav checks this before
// calling. Integer samples are divided by their negative full scale, so the lowest value gives
// exactly -1 and the highest falls just short of 1.
float sampleAt(const unsigned char* p, int bits, bool isFloat) {
    if (isFloat) {
        float f;
        std::uint32_t u = le32(p);
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    switch (bits) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0.
        case 8: return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16: return static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
        case 24: {
            // The three bytes go into the top of the word so that the sample's sign bit becomes
            // the word's; the shift down by 8 then extends it. Bytes 00 00 80 make 0x80000000,
            // then -8388608, which is -1.
            std::int32_t v = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) |
                                                       (static_cast<std::uint32_t>(p[1]) << 16) |
                                                       (static_cast<std::uint32_t>(p[2]) << 24));
            return static_cast<float>(v >> 8) / 8388608.0f;
        }
        default: return static_cast<float>(static_cast<std::int32_t>(le32(p))) / 2147483648.0f;
    }
}

}  // namespace

std::string detail::clipTooLong(std::size_t frames, int rate) {
    // Whole seconds, rounded down: one sample over the limit at 48 kHz still reads as 300 s, so
    // the message gives the sample count as well.
    const auto seconds = rate > 0 ? static_cast<long long>(static_cast<double>(frames) / rate) : 0;
    return "lasts " + std::to_string(seconds) + " s (" + std::to_string(frames) + " samples), more than a clip may (" +
           std::to_string(AudioClip::kMaxClipFrames) + " samples: five minutes at 48 kHz)";
}

bool readWav(const std::vector<unsigned char>& b, const std::string& name, AudioClip& clip, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = name + ": " + why;
        return false;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    int channels = 0, rate = 0, bits = 0;
    bool isFloat = false, haveFmt = false;
    const unsigned char* data = nullptr;
    std::size_t dataSize = 0;
    std::size_t pos = 12;
    // Chunks may come in any order, since the data is only remembered here and decoded after the
    // walk. Fewer than 8 bytes left at the end cannot hold a chunk header and are ignored.
    while (pos + 8 <= b.size()) {
        const unsigned char* chunk = b.data() + pos;
        std::size_t size = le32(chunk + 4);
        std::size_t body = pos + 8;
        // The loop condition keeps `body` within the file, so this subtraction cannot wrap; adding
        // `size` to `body` instead could overflow where size_t has 32 bits.
        if (size > b.size() - body) {
            if (std::memcmp(chunk, "data", 4) == 0) return fail("data chunk is cut short");
            return fail("chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" is cut short");
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) return fail("fmt chunk too small");
            int format = le16(b.data() + body);
            channels = le16(b.data() + body + 2);
            rate = static_cast<int>(le32(b.data() + body + 4));
            bits = le16(b.data() + body + 14);
            if (format == 0xFFFE && size >= 26) format = le16(b.data() + body + 24);  // extensible: sub-format
            if (format == 3) isFloat = true;
            else if (format != 1)
                return fail("unsupported encoding " + std::to_string(format) + " (PCM or float only)");
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = b.data() + body;
            dataSize = size;
        }
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt) return fail("no fmt chunk");
    // A data chunk of zero bytes passes and gives a clip with no samples.
    if (!data) return fail("no data chunk");
    if (channels < 1 || channels > 8) return fail("unsupported channel count " + std::to_string(channels));
    // Rates too large for an int turn negative in the cast above and are refused here too.
    if (rate < 1000 || rate > 384000) return fail("unsupported sample rate " + std::to_string(rate));
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return fail("unsupported sample size " + std::to_string(bits) + " bits");
    const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
    const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(channels);
    // The checks above keep `frameBytes` from being zero. An incomplete last frame is dropped:
    // 1002 bytes of 16-bit stereo make 250 frames of 4 bytes.
    const std::size_t frames = dataSize / frameBytes;
    if (frames > AudioClip::kMaxClipFrames) return fail(detail::clipTooLong(frames, rate));
    clip.sampleRate = rate;
    clip.samples.assign(frames, 0);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += sampleAt(data + i * frameBytes + static_cast<std::size_t>(c) * bytesPerSample, bits, isFloat);
        }
        // Channels are averaged, not summed, so the mix-down cannot exceed the loudest channel:
        // 0.5 and -0.25 give 0.125, stored as 4096. Float files may go beyond full scale, which
        // toSample clips.
        clip.samples[i] = AudioClip::toSample(sum / static_cast<float>(channels));
    }
    return true;
}

bool readSoundFile(const std::string& path, AudioClip& clip, std::string& error) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (!readRegularFile(path, bytes, why, kMaxSoundFileBytes)) {
        error = path + ": " + why;
        return false;
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return readOggVorbis(bytes, path, clip, error);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return readWav(bytes, path, clip, error);
    error = path + ": not a sound file (WAV or Ogg Vorbis)";
    return false;
}

bool readSoundLength(const std::string& path, int& sampleRate, std::size_t& frames, std::string& error) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (!readRegularFile(path, bytes, why, kMaxSoundFileBytes)) {
        error = path + ": " + why;
        return false;
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        return detail::oggVorbisLength(bytes, path, sampleRate, frames, error);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        // A WAV's length is its data chunk's size: read it whole (cheap
        // next to its file's reading), keep the length only.
        AudioClip clip;
        if (!readWav(bytes, path, clip, error)) return false;
        sampleRate = clip.sampleRate;
        frames = clip.samples.size();
        return true;
    }
    error = path + ": not a sound file (WAV or Ogg Vorbis)";
    return false;
}

void FieldCodec<const AudioClip*>::read(const AudioClip*& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the name of a sound clip");
    v = Resources::clip(j.get<std::string>(), ctx.file + ": " + ctx.pointer());
}

}  // namespace th
