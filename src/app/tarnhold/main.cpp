// tarnhold: the game. Options are described by --help.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/CommandLine.h"

int main(int argc, char** argv) {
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
    return th::runGame(*options);
}
