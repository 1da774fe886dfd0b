// Sound clips and music tracks of the game, synthesised by assetgen::synth
// and written as mono Ogg Vorbis files with one manifest (sounds/manifest.json).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "assetgen/Synth.h"

namespace assetgen {

struct RenderedClip;

/// libvorbis VBR quality of every clip: about 110 kbit/s for mono at 44.1 kHz,
/// a sixth of the size of the 16-bit samples.
constexpr float kOggQuality = 0.6f;
/// libvorbis VBR quality of the music loops (files under music/): about
/// 45 kbit/s, all a phone's speaker gives back of a soft backing track, at
/// less than half the download (lower qualities blur the loop seams).
constexpr float kMusicOggQuality = 0.0f;

/// Collects clips: writes each as Ogg Vorbis and lists it in sounds/manifest.json.
class SoundSet {
public:
    explicit SoundSet(std::filesystem::path root) : root_(std::move(root)) {}

    /// Encodes each clip's buffer as its `file` (relative to the generated
    /// folder) under its resource name, on parallel threads, and lists them
    /// in the order given; the manifest gets the length and peak of each
    /// decoded file. Throws on I/O or encoder failure, a repeated name or a
    /// peak above -1 dBFS.
    void addAll(const std::vector<RenderedClip>& clips);
    /// Writes sounds/manifest.json, entries in the order they were added.
    void writeManifest() const;
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string name, file;
        double seconds, peak;
    };
    Entry encode(const std::string& name, const std::string& file, const synth::Buffer& buf) const;
    std::filesystem::path root_;
    std::vector<Entry> entries_;
};

/// "CannonShot" -> "cannon_shot", "PirateHit2" -> "pirate_hit2".
std::string snakeCase(const std::string& name);

/// A rendered clip waiting to be written.
struct RenderedClip {
    std::string name;  // resource name, e.g. "CannonShot"
    std::string file;  // relative to the generated folder
    synth::Buffer buffer;
};

/// Every sound effect, for sounds/<snake_case name>.ogg.
std::vector<RenderedClip> renderSoundEffects();
/// The four music loops, music/track1.ogg .. track4.ogg as "Music1" .. "Music4".
std::vector<RenderedClip> renderMusic();

/// Length of each music loop: 8 bars of 6/8 at 80 dotted crotchets a minute.
constexpr double kMusicLoopSeconds = 12.0;

}  // namespace assetgen
