#include <cctype>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "assetgen/AssetFormat.h"
#include "assetgen/Sounds.h"

namespace assetgen {

std::string snakeCase(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::isupper(c) && i > 0) out += '_';
        out += char(std::tolower(c));
    }
    return out;
}

void SoundSet::add(const std::string& name, const std::string& file, const synth::Buffer& buf) {
    for (const auto& e : entries_)
        if (e.name == name) throw std::runtime_error("sound '" + name + "' is made twice");
    const WavClip clip = toWavClip(buf.data());
    if (clip.peak() > kMaxPeak) throw std::runtime_error("sound '" + name + "' peaks above -1 dBFS");
    const auto path = root_ / file;
    std::filesystem::create_directories(path.parent_path());
    std::string error;
    if (!writeWav(path, clip, error)) throw std::runtime_error(error);
    // Rounded so the manifest stays readable; the tests allow for it.
    auto round3 = [](double v) { return std::round(v * 1000) / 1000; };
    entries_.push_back({name, file, round3(clip.seconds()), round3(clip.peak())});
}

void SoundSet::writeManifest() const {
    std::string text = "{\"sounds\":[\n";
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        nlohmann::ordered_json j;
        j["name"] = e.name;
        j["file"] = e.file;
        j["seconds"] = e.seconds;
        j["peak"] = e.peak;
        text += j.dump() + (i + 1 < entries_.size() ? ",\n" : "\n");
    }
    text += "]}\n";
    const auto path = root_ / "sounds" / "manifest.json";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

}  // namespace assetgen
