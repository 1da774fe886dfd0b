// Ogg Vorbis clips: the page structure is checked here, the audio is decoded
// by stb_vorbis. Its implementation is compiled into this file alone; nothing
// else in the engine includes it.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/sound/AudioClip.h"

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_INTEGER_CONVERSION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#endif
#include <stb_vorbis.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace th {
namespace {

// Deleter for the unique_ptr that holds the decoder, so every return path closes it. A unique_ptr
// never calls its deleter on null, so a failed open needs no check here.
struct VorbisClose {
    void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

// Walks the Ogg pages: each must follow the one before it and lie wholly in
// the file, and the last must close the stream. stb_vorbis stops quietly at
// the end of whatever it was given, so a file cut short would otherwise play
// as a shorter sound.
bool checkPages(const std::vector<unsigned char>& b, std::string& why) {
    // pos is the start of the page being checked and moves on by whole pages. ended remembers
    // whether the page just passed was marked as the last one.
    std::size_t pos = 0;
    bool ended = false;
    while (pos < b.size()) {
        if (ended) {
            why = "data after the end of the stream";
            return false;
        }
        // A page header has 27 fixed bytes before its segment table, so the length is tested
        // before any of them is read. pos is below the size here, which keeps the unsigned
        // subtraction from wrapping. The byte after the "OggS" mark is the format version, which
        // must be 0.
        if (b.size() - pos < 27 || std::memcmp(b.data() + pos, "OggS", 4) != 0 || b[pos + 4] != 0) {
            why = "damaged (no Ogg page at byte " + std::to_string(pos) + ")";
            return false;
        }
        // The last fixed byte tells how many entries the segment table has, and each entry is the
        // length of one piece of the body. With two entries of 255 and 10, the body is 265 bytes
        // and the next page starts at pos + 27 + 2 + 265, which is pos + 294.
        const std::size_t segments = b[pos + 26];
        if (b.size() - pos - 27 < segments) {
            why = "cut short (page at byte " + std::to_string(pos) + " is incomplete)";
            return false;
        }
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += b[pos + 27 + i];
        const std::size_t next = pos + 27 + segments + body;
        if (next > b.size()) {
            why = "cut short (page at byte " + std::to_string(pos) + " is incomplete)";
            return false;
        }
        // Bit 0x04 of the header's flags marks the end of the stream. Any byte after such a page
        // makes the next turn of the loop fail, so a second stream appended to the first is
        // refused.
        ended = (b[pos + 5] & 0x04) != 0;
        pos = next;
    }
    if (!ended) {
        why = "cut short (no end-of-stream page)";
        return false;
    }
    return true;
}

// Opens the stream after checking its pages; null with `why` set when the
// file or its headers are refused.
std::unique_ptr<stb_vorbis, VorbisClose> openStream(const std::vector<unsigned char>& b, int& channels, int& rate,
                                                    std::string& why) {
    if (b.size() < 4 || std::memcmp(b.data(), "OggS", 4) != 0) {
        why = "not an Ogg file";
        return nullptr;
    }
    if (b.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        why = "file too large";
        return nullptr;
    }
    if (!checkPages(b, why)) return nullptr;
    int code = 0;
    std::unique_ptr<stb_vorbis, VorbisClose> v(
        stb_vorbis_open_memory(b.data(), static_cast<int>(b.size()), &code, nullptr));
    if (!v) {
        why = "not an Ogg Vorbis stream, or its headers are damaged (decoder error " + std::to_string(code) + ")";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v.get());
    channels = info.channels;
    rate = static_cast<int>(info.sample_rate);
    if (channels < 1 || channels > 8) {
        why = "unsupported channel count " + std::to_string(channels);
        return nullptr;
    }
    if (rate < 1000 || rate > 384000) {
        why = "unsupported sample rate " + std::to_string(rate);
        return nullptr;
    }
    return v;
}

// The stream's length in samples from its last page's granule position
// (0 when it has none); the decoder's place is left where it was.
std::size_t declaredLength(stb_vorbis* v) {
    const unsigned int n = stb_vorbis_stream_length_in_samples(v);
    (void)stb_vorbis_get_error(v);  // a missing length is no fault of the audio
    return n == 0xffffffffu ? 0 : n;
}

}  // namespace

bool detail::oggVorbisLength(const std::vector<unsigned char>& b, const std::string& name, int& sampleRate,
                             std::size_t& frames, std::string& error) {
    int channels = 0, rate = 0;
    std::string why;
    auto v = openStream(b, channels, rate, why);
    if (!v) {
        error = name + ": " + why;
        return false;
    }
    const std::size_t n = declaredLength(v.get());
    if (n == 0) {
        error = name + ": its last page gives no length";
        return false;
    }
    if (n > AudioClip::kMaxClipFrames) {
        error = name + ": " + clipTooLong(n, rate);
        return false;
    }
    sampleRate = rate;
    frames = n;
    return true;
}

bool readOggVorbis(const std::vector<unsigned char>& b, const std::string& name, AudioClip& clip, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = name + ": " + why;
        return false;
    };
    int channels = 0, rate = 0;
    std::string why;
    auto v = openStream(b, channels, rate, why);
    if (!v) return fail(why);
    // Refused from the last page's length before decoding: three hours of
    // silence fit in half a megabyte.
    if (const std::size_t declared = declaredLength(v.get()); declared > AudioClip::kMaxClipFrames)
        return fail(detail::clipTooLong(declared, rate));
    std::vector<std::int16_t> samples;
    for (;;) {
        int got = 0;
        float** out = nullptr;
        const int n = stb_vorbis_get_frame_float(v.get(), &got, &out);
        if (n <= 0) break;
        const std::size_t at = samples.size();
        // A last page that understates the length does not let it grow past the bound.
        if (at + static_cast<std::size_t>(n) > AudioClip::kMaxClipFrames)
            return fail(detail::clipTooLong(at + static_cast<std::size_t>(n), rate) + ", and its last page says less");
        samples.resize(at + static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < got; ++c) sum += out[c][i];
            samples[at + static_cast<std::size_t>(i)] = AudioClip::toSample(sum / static_cast<float>(got));
        }
    }
    const int err = stb_vorbis_get_error(v.get());
    if (err != VORBIS__no_error && err != VORBIS_need_more_data)
        return fail("damaged audio data (decoder error " + std::to_string(err) + ")");
    if (samples.empty()) return fail("no audio");
    (void)channels;
    clip.sampleRate = rate;
    clip.samples = std::move(samples);
    return true;
}

}  // namespace th
