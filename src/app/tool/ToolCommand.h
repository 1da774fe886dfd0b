// tarnhold-tool subcommands. Each subcommand lives in its own file in this
// folder and registers itself with a static ToolCommandRegistrar:
//
//   static ToolCommandRegistrar reg{"path", "path GRID sx sy tx ty  - ...", &runPath};
//
// The function receives the arguments after the subcommand's name and returns
// the process exit code.
#pragma once

#include <string>
#include <vector>

using ToolCommandFn = int (*)(const std::vector<std::string>& args);

struct ToolCommand {
    std::string name;   // first word on the command line ("save", "path", ...)
    std::string usage;  // one or more usage lines shown by --help
    ToolCommandFn run = nullptr;
};

/// All registered subcommands, sorted by name.
std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistrar {
    ToolCommandRegistrar(std::string name, std::string usage, ToolCommandFn run);
};
