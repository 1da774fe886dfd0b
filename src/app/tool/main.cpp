// tarnhold-tool: command-line helpers for level authors, players and support.
#include "app/tool/ToolCommand.h"

#include <algorithm>
#include <cstdio>

#include "TarnholdVersion.h"

// Collects the tool's subcommands and runs the one named on the command line. Static registrars in
// other source files add to this list before main looks at it, in an order C++ leaves open; as a
// function-local static, the list is built on the first call, whichever file makes it. main then
// finds the name and returns that function's exit code.
std::vector<ToolCommand>& toolCommands() {
    static std::vector<ToolCommand> commands;
    return commands;
}

ToolCommandRegistrar::ToolCommandRegistrar(std::string name, std::string usage, ToolCommandFn run) {
    auto& all = toolCommands();
    all.push_back({std::move(name), std::move(usage), run});
    std::sort(all.begin(), all.end(), [](const ToolCommand& a, const ToolCommand& b) { return a.name < b.name; });
}

static void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: tarnhold-tool COMMAND [ARGS...]\n       tarnhold-tool --version\n\ncommands:\n");
    for (const auto& c : toolCommands()) std::fprintf(out, "%s\n", c.usage.c_str());
}

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        // Help that was asked for goes to stdout with code 0; a missing command is an error on
        // stderr with code 2.
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::string(argv[1]) == "--version") {
        std::printf("tarnhold-tool %s\n", TARNHOLD_VERSION);
        return 0;
    }
    std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : toolCommands()) {
        if (c.name == name) return c.run(args);
    }
    std::fprintf(stderr, "tarnhold-tool: unknown command '%s'\n\n", name.c_str());
    printUsage(stderr);
    return 2;
}
