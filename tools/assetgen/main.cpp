// tarnhold-assetgen OUTDIR: draws every sprite, writes the animations and
// synthesises every sound clip and music track of the game into OUTDIR
// (the build's generated folder). The output depends only on this program:
// fixed seeds, no clocks, no downloads, so every build gets the same bytes.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

#include "assetgen/Painters.h"
#include "assetgen/Sounds.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnhold-assetgen OUTDIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    const auto start = std::chrono::steady_clock::now();
    try {
        // Stale files of an earlier generator version must not linger: the
        // manifests are the complete lists of what is here.
        for (const char* sub : {"sprites", "animations", "sounds", "music"}) fs::remove_all(root / sub);
        fs::create_directories(root / "animations");

        // Painter groups and the two sound groups are independent: each runs on
        // its own thread with its own seeds, and the results are listed in a
        // fixed order, so the output does not depend on scheduling.
        using Painter = std::function<void(assetgen::SpriteSet&)>;
        const std::vector<Painter> painters = {
            [](assetgen::SpriteSet& s) { assetgen::paintSea(s); },
            [&](assetgen::SpriteSet& s) { assetgen::paintPirates(s, root); },
            [&](assetgen::SpriteSet& s) { assetgen::paintTreasureAndCrates(s, root); },
            [&](assetgen::SpriteSet& s) { assetgen::paintEffects(s, root); },
            [](assetgen::SpriteSet& s) { assetgen::paintGunsAndDefence(s); },
            [](assetgen::SpriteSet& s) { assetgen::paintUi(s); },
            [](assetgen::SpriteSet& s) { assetgen::paintAvatar(s); },
        };
        std::vector<assetgen::SpriteSet> groups(painters.size(), assetgen::SpriteSet(root));
        std::vector<std::future<void>> jobs;
        for (size_t i = 0; i < painters.size(); ++i)
            jobs.push_back(std::async(std::launch::async, [&, i] { painters[i](groups[i]); }));
        assetgen::SoundSet sounds(root);
        auto effects = std::async(std::launch::async, [&] { return assetgen::renderSoundEffects(); });
        auto music = std::async(std::launch::async, [&] { return assetgen::renderMusic(); });
        for (auto& j : jobs) j.get();  // rethrows a painter's failure
        assetgen::SpriteSet sprites(root);
        for (const auto& g : groups) sprites.append(g);
        sprites.writeManifest();
        sounds.addAll(effects.get());
        sounds.addAll(music.get());
        sounds.writeManifest();

        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("tarnhold-assetgen: %zu sprites, %zu sounds in %.2f s\n", sprites.size(), sounds.size(), secs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnhold-assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
