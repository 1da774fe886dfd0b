// tarnhold: the game. Options are described by --help.
#include <cstdio>
#include <string>
#include <vector>

#include "TarnholdVersion.h"
#include "platform/core/CommandLine.h"
#include "platform/core/HeapTuning.h"
#include "platform/core/Paths.h"

[[maybe_unused]] static const bool kVersionOption =
    th::registerOption({.name = "--version", .arg = "", .help = "print the version and exit"});

int main(int argc, char** argv) {
    th::tuneHeap();  // first, before any thread has an arena
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = th::parseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "tarnhold: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(th::usage().c_str(), stdout);
        return 0;
    }
    if (options->extra.count("--version")) {
        // The folders too: where an installed or a built game reads its data.
        const auto& folders = th::dataSearchPath();
        std::printf("tarnhold %s\ndata: %s\ngenerated: %s\n", TARNHOLD_VERSION,
                    folders.empty() ? "" : folders[0].c_str(), th::generatedDataPath().c_str());
        return 0;
    }
    return th::runGame(*options);
}
