#include <cctype>
#include <cmath>
#include <fstream>
#include <future>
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

SoundSet::Entry SoundSet::encode(const std::string& name, const std::string& file, const synth::Buffer& buf) const {
    if (toWavClip(buf.data()).peak() > kMaxPeak) throw std::runtime_error("sound '" + name + "' peaks above -1 dBFS");
    const auto path = root_ / file;
    std::filesystem::create_directories(path.parent_path());
    // The manifest describes what the game will hear: the clip as decoded
    // from the file, not the samples that went in.
    std::string error;
    WavClip decoded;
    std::vector<float> samples = buf.data();
    const float quality = file.rfind("music/", 0) == 0 ? kMusicOggQuality : kOggQuality;
    if (!writeOgg(path, samples, kSampleRate, quality, error) || !readOgg(path, decoded, error))
        throw std::runtime_error(error);
    // Lossy coding can push a peak a little higher: such a clip goes in once
    // more, turned down by that much and a margin.
    if (decoded.peak() > kMaxPeak) {
        const float gain = float(kMaxPeak / decoded.peak() * 0.98);
        for (float& s : samples) s *= gain;
        if (!writeOgg(path, samples, kSampleRate, quality, error) || !readOgg(path, decoded, error))
            throw std::runtime_error(error);
        if (decoded.peak() > kMaxPeak)
            throw std::runtime_error("sound '" + name + "' peaks above -1 dBFS once encoded");
    }
    if (decoded.samples.size() != samples.size())
        throw std::runtime_error(path.string() + ": decodes to " + std::to_string(decoded.samples.size()) +
                                 " samples, not " + std::to_string(samples.size()));
    // Rounded so the manifest stays readable; the tests allow for it.
    auto round3 = [](double v) { return std::round(v * 1000) / 1000; };
    return {name, file, round3(decoded.seconds()), round3(decoded.peak())};
}

void SoundSet::addAll(const std::vector<RenderedClip>& clips) {
    for (size_t i = 0; i < clips.size(); ++i) {
        bool twice = false;
        for (const auto& e : entries_) twice = twice || e.name == clips[i].name;
        for (size_t j = 0; j < i; ++j) twice = twice || clips[j].name == clips[i].name;
        if (twice) throw std::runtime_error("sound '" + clips[i].name + "' is made twice");
    }
    // Each clip is encoded on a thread of its own; the entries keep the
    // order of `clips`, so the manifest does not depend on scheduling.
    std::vector<std::future<Entry>> jobs;
    for (const RenderedClip& c : clips)
        jobs.push_back(std::async(std::launch::async, [&] { return encode(c.name, c.file, c.buffer); }));
    for (auto& j : jobs) entries_.push_back(j.get());  // rethrows an encoder's failure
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
