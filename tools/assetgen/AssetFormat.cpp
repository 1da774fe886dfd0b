#include "assetgen/AssetFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>

namespace assetgen {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t((v >> 8) & 0xff));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }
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
    bytes.resize(size > 0 ? size_t(size) : 0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) {
        error = path.string() + ": cannot read";
        return false;
    }
    return true;
}

}  // namespace

double WavClip::peak() const {
    int best = 0;
    for (int16_t s : samples) best = std::max(best, std::abs(int(s)));
    return best / 32768.0;
}

WavClip toWavClip(const std::vector<float>& samples, int sampleRate) {
    WavClip clip;
    clip.sampleRate = sampleRate;
    clip.samples.reserve(samples.size());
    for (float s : samples) {
        long v = std::lround(double(s) * 32767.0);
        clip.samples.push_back(int16_t(std::clamp(v, -32767L, 32767L)));
    }
    return clip;
}

bool writeWav(const std::filesystem::path& path, const WavClip& clip, std::string& error) {
    const uint32_t dataBytes = uint32_t(clip.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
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

    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!f) {
        error = path.string() + ": cannot write";
        return false;
    }
    return true;
}

bool readWav(const std::filesystem::path& path, WavClip& clip, std::string& error) {
    std::vector<uint8_t> b;
    if (!readFile(path, b, error)) return false;
    const std::string name = path.string();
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
    for (char c : name) file += char(std::tolower(static_cast<unsigned char>(c)));
    return file + ".png";
}

bool readPngInfo(const std::filesystem::path& path, PngInfo& info, std::string& error) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> b;
    if (!readFile(path, b, error)) return false;
    const std::string name = path.string();
    if (b.size() < 8 + 25 || std::memcmp(b.data(), kSignature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
        error = name + ": not a PNG file";
        return false;
    }
    info = {};
    info.width = int(get32be(b.data() + 16));
    info.height = int(get32be(b.data() + 20));
    info.bitDepth = b[24];
    info.colorType = b[25];
    size_t pos = 8;
    while (pos + 12 <= b.size()) {
        const uint32_t size = get32be(b.data() + pos);
        const char* type = reinterpret_cast<const char*>(b.data() + pos + 4);
        if (size > b.size() - pos - 12) break;
        if (std::memcmp(type, "tIME", 4) == 0) info.hasTime = true;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        pos += 12 + size;
    }
    error = name + ": truncated (no IEND chunk)";
    return false;
}

double toDbfs(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -INFINITY; }

}  // namespace assetgen
