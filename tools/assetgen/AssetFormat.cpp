/*
 * Turns mono clips into WAV or Ogg Vorbis bytes and back, and checks PNG files by walking their
 * chunks. Both writers build the complete file in memory and pass it to writeFile last, so a
 * refused encoder setting leaves the disk untouched. In the other direction readClip looks at the
 * first four bytes and hands over to readOgg or readWav, which both end in a 16-bit WavClip. The
 * file functions return false on failure with a message that starts with the path, and no state
 * survives between calls.
 */
#include "assetgen/AssetFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace assetgen {
namespace {

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12. Bits above the lowest 16
// are dropped.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t((v >> 8) & 0xff));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// Needs two readable bytes. The result is unsigned, so readWav has to cast it to int16_t to get
// negative samples back.
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }
// PNG stores its numbers high byte first, unlike WAV: 00 00 04 38 reads as 1080.
uint32_t get32be(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot open";
        return false;
    }
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0);
    // An empty file succeeds with an empty vector; the minimum-size checks in readWav and
    // readPngInfo then reject it. A failed tellg gives -1, which must not reach resize as a huge
    // size.
    bytes.resize(size > 0 ? size_t(size) : 0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) {
        error = path.string() + ": cannot read";
        return false;
    }
    return true;
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers both opening
    // and writing.
    if (!f) {
        error = path.string() + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace

double WavClip::peak() const {
    int best = 0;
    // Compared as int, where -32768 has a positive counterpart: that sample gives exactly 1.0,
    // while 32767 gives about 0.99997.
    for (int16_t s : samples) best = std::max(best, std::abs(int(s)));
    return best / 32768.0;
}

WavClip toWavClip(const std::vector<float>& samples, int sampleRate) {
    WavClip clip;
    clip.sampleRate = sampleRate;
    clip.samples.reserve(samples.size());
    for (float s : samples) {
        // 0.5 scales to 16383.5 and rounds away from zero to 16384; 1.2 scales to about 39320 and
        // is held at 32767. The limits are symmetric, so -32768 is never produced.
        long v = std::lround(double(s) * 32767.0);
        clip.samples.push_back(int16_t(std::clamp(v, -32767L, 32767L)));
    }
    return clip;
}

bool writeOgg(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate, float quality,
              std::string& error) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, sampleRate, quality) != 0) {
        // Only the info struct exists at this point, so it is the only thing to release.
        vorbis_info_clear(&vi);
        error = path.string() + ": the encoder refuses " + std::to_string(sampleRate) + " Hz at quality " +
                std::to_string(quality);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    // A fixed stream serial number keeps the output the same from run to run.
    ogg_stream_state os;
    ogg_stream_init(&os, 0x7468);

    std::vector<uint8_t> out;
    // Moves finished pages from the Ogg stream into `out`. Without `flush` a page comes out only
    // once enough data has gathered; with it a partly filled page is forced out. The bytes are
    // copied at once because a page points into memory owned by the stream, which later calls
    // reuse.
    auto take = [&](bool flush) {
        ogg_page page;
        while ((flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) != 0) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &id, &comments, &codebooks);
    // Vorbis fixes this order: identification, comments, then codebooks. A decoder cannot start on
    // anything else.
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    take(true);  // the audio starts on a page of its own

    // Encodes each block the analysis has enough samples for and stops when it wants more. The
    // null packet argument sends the result through the bitrate manager, so packets have to be
    // collected with vorbis_bitrate_flushpacket.
    auto encodeReady = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                take(false);
            }
        }
    };
    constexpr size_t kChunk = 4096;
    for (size_t at = 0; at < samples.size(); at += kChunk) {
        // The last chunk may be short: 10000 samples go in as 4096, 4096 and 1808. With no samples
        // the loop is skipped and the stream is still closed properly below.
        const size_t n = std::min(kChunk, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        std::memcpy(buffer[0], samples.data() + at, n * sizeof(float));
        vorbis_analysis_wrote(&vd, int(n));
        encodeReady();
    }
    vorbis_analysis_wrote(&vd, 0);  // end of stream
    // The end mark releases blocks the encoder was still holding back, so one more drain is needed
    // before the last page is flushed.
    encodeReady();
    take(true);

    // Torn down in reverse order of set-up; the info struct goes last because the encoder state
    // refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);

    return writeFile(path, out, error);
}

bool readOgg(const std::filesystem::path& path, WavClip& clip, std::string& error) {
    const std::string name = path.string();
    OggVorbis_File vf;
    const int opened = ov_fopen(name.c_str(), &vf);
    if (opened != 0) {
        error = name + (opened == OV_ENOTVORBIS || opened == OV_EBADHEADER ? ": not an Ogg Vorbis file"
                                                                           : ": cannot open as Ogg Vorbis");
        return false;
    }
    // Set up only after a successful open, so ov_clear runs on each return from here on; it also
    // closes the file.
    std::unique_ptr<OggVorbis_File, int (*)(OggVorbis_File*)> close(&vf, &ov_clear);
    const vorbis_info* vi = ov_info(&vf, -1);
    if (!vi || vi->channels < 1 || vi->rate <= 0) {
        error = name + ": no audio stream";
        return false;
    }
    std::vector<float> mono;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        // Negative values include gaps in the stream, so a file with missing data is rejected
        // rather than joined up.
        if (n < 0) {
            error = name + ": damaged audio data";
            return false;
        }
        // Asked again for each read because a chained file may change its channel count between
        // sections. The mix is the plain average: 0.5 and 0.1 give 0.3.
        const int channels = ov_info(&vf, section)->channels;
        for (long i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += pcm[c][i];
            mono.push_back(sum / float(channels));
        }
    }
    // The caller's clip is replaced only here, so a failed decode leaves it as it was.
    clip = toWavClip(mono, int(vi->rate));
    return true;
}

bool readClip(const std::filesystem::path& path, WavClip& clip, std::string& error) {
    char magic[4] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot open";
        return false;
    }
    in.read(magic, 4);
    // Anything else, including a file shorter than four bytes, goes to readWav, whose own header
    // check gives the error message.
    if (in.gcount() == 4 && std::memcmp(magic, "OggS", 4) == 0) return readOgg(path, clip, error);
    return readWav(path, clip, error);
}

bool writeWav(const std::filesystem::path& path, const WavClip& clip, std::string& error) {
    const uint32_t dataBytes = uint32_t(clip.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: three samples make 6 data bytes, a size of
    // 42 and a file of 50 bytes.
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, uint32_t(clip.sampleRate));
    put32(out, uint32_t(clip.sampleRate * 2));  // bytes per second
    put16(out, 2);                              // block align
    put16(out, 16);                             // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    for (int16_t s : clip.samples) put16(out, uint16_t(s));

    return writeFile(path, out, error);
}

bool readWav(const std::filesystem::path& path, WavClip& clip, std::string& error) {
    std::vector<uint8_t> b;
    if (!readFile(path, b, error)) return false;
    const std::string name = path.string();
    // The size stored in the RIFF header is not consulted; the walk below is bounded by the bytes
    // really read.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = name + ": not a RIFF/WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* chunk = b.data() + pos;
        const uint32_t size = get32(chunk + 4);
        const size_t body = pos + 8;
        // The loop condition guarantees body <= b.size(), so this subtraction cannot wrap, whereas
        // adding `size` to `body` could where size_t has 32 bits.
        if (size > b.size() - body) {
            error = name + ": chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                    "' runs past the end of the file";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                error = name + ": format chunk too short";
                return false;
            }
            const uint8_t* f = b.data() + body;
            // Offsets inside the chunk: format tag at 0, channel count at 2, sample rate at 4,
            // bits per sample at 14.
            if (get16(f) != 1 || get16(f + 2) != 1 || get16(f + 14) != 16) {
                error = name + ": only 16-bit mono PCM is supported";
                return false;
            }
            clip.sampleRate = int(get32(f + 4));
            if (clip.sampleRate <= 0) {
                error = name + ": sample rate is 0";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = name + ": data chunk before the format chunk";
                return false;
            }
            // An odd last byte is ignored: 7 bytes give 3 samples. Reading ends with the first
            // data chunk, so the format must already be known.
            clip.samples.resize(size / 2);
            for (size_t i = 0; i < clip.samples.size(); ++i)
                clip.samples[i] = int16_t(uint16_t(get16(b.data() + body + 2 * i)));
            return true;
        }
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
    error = name + (haveFormat ? ": no data chunk" : ": no format chunk");
    return false;
}

std::string spriteFileFor(const std::string& name) {
    std::string file = "sprites/";
    // The cast matters because tolower is undefined for negative char values. Slashes pass through
    // unchanged and keep the folders.
    for (char c : name) file += char(std::tolower(static_cast<unsigned char>(c)));
    return file + ".png";
}

bool readPngInfo(const std::filesystem::path& path, PngInfo& info, std::string& error) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> b;
    if (!readFile(path, b, error)) return false;
    const std::string name = path.string();
    // 25 bytes is a whole IHDR chunk: length 4, type 4, data 13, checksum 4. This check makes the
    // fixed offsets up to 25 below valid.
    if (b.size() < 8 + 25 || std::memcmp(b.data(), kSignature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
        error = name + ": not a PNG file";
        return false;
    }
    info = {};
    info.width = int(get32be(b.data() + 16));
    info.height = int(get32be(b.data() + 20));
    info.bitDepth = b[24];
    info.colorType = b[25];
    // Starts at IHDR again and treats it like other chunks: 12 bytes of framing plus 13 of data
    // lead to offset 33.
    size_t pos = 8;
    while (pos + 12 <= b.size()) {
        const uint32_t size = get32be(b.data() + pos);
        const char* type = reinterpret_cast<const char*>(b.data() + pos + 4);
        if (size > b.size() - pos - 12) break;
        if (std::memcmp(type, "tIME", 4) == 0) info.hasTime = true;
        // Success needs IEND, so a tIME chunk anywhere before it has been noticed by then. Chunk
        // checksums are not verified.
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        pos += 12 + size;
    }
    error = name + ": truncated (no IEND chunk)";
    return false;
}

// 1.0 gives 0 and 0.5 about -6.02; negative input gives -infinity just as 0 does.
double toDbfs(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -INFINITY; }

}  // namespace assetgen
