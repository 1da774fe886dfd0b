// tarnhold-assetgen OUTDIR: draws every sprite, writes the animations and
// synthesises every sound clip and music track of the game into OUTDIR
// (the build's generated folder). The output depends only on this program:
// fixed seeds, no clocks, no downloads, so every build gets the same bytes.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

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

        assetgen::SpriteSet sprites(root);
        assetgen::paintSea(sprites);
        assetgen::paintPirates(sprites, root);
        assetgen::paintTreasureAndCrates(sprites, root);
        assetgen::paintEffects(sprites, root);
        assetgen::paintGunsAndDefence(sprites);
        assetgen::paintUi(sprites);
        assetgen::paintAvatar(sprites);
        sprites.writeManifest();

        assetgen::SoundSet sounds(root);
        assetgen::makeSoundEffects(sounds);
        assetgen::makeMusic(sounds);
        sounds.writeManifest();

        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("tarnhold-assetgen: %zu sprites, %zu sounds in %.2f s\n", sprites.size(), sounds.size(), secs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnhold-assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
