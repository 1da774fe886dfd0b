// `tarnhold-tool assets sheet|sounds`: review the generated art and sound at a
// glance. Both read the build's generated folder (or --dir DIR).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tool/ToolCommand.h"
#include "assetgen/AssetFormat.h"
#include "assetgen/AssetReview.h"
#include "platform/core/Paths.h"

namespace {

// Turns the words after `assets` into a contact sheet or a sound listing. The registrar at the end
// ties the name to runAssets, which reads the options and hands over to runSheet or runSounds;
// these print what assetgen reports. Exit codes are 0 for no problems, 1 for a failure or a
// reported problem, and 2 for wrong usage.
constexpr const char* kUsage =
    "assets sheet OUT.png [--dir DIR] [--only PREFIX] [--cell PX] [--columns N]\n"
    "                 - contact sheet of every generated sprite with its name\n"
    "assets sounds [--dir DIR]\n"
    "                 - every generated sound clip with its length and peak level";

int usage() {
    std::fprintf(stderr, "usage: tarnhold-tool %s\n", kUsage);
    return 2;
}

int runSheet(const std::string& out, const std::string& dir, const assetgen::SheetOptions& options) {
    int drawn = 0;
    std::vector<std::string> problems;
    const bool ok = assetgen::writeContactSheet(dir, out, options, drawn, problems);
    // Problems are printed whatever the result: true together with problems still prints the
    // count, then exits 1.
    for (const auto& p : problems) std::fprintf(stderr, "assets sheet: %s\n", p.c_str());
    if (!ok) return 1;
    std::printf("%s: %d sprites\n", out.c_str(), drawn);
    return problems.empty() ? 0 : 1;
}

int runSounds(const std::string& dir) {
    std::vector<assetgen::ClipReport> clips;
    std::string error;
    if (!assetgen::reviewSounds(dir, clips, error)) {
        std::fprintf(stderr, "assets sounds: %s\n", error.c_str());
        return 1;
    }
    int bad = 0;
    std::printf("%-16s %8s %9s  %s\n", "name", "seconds", "peak dBFS", "file");
    for (const auto& c : clips) {
        std::printf("%-16s %8.3f %9.2f  %s%s%s\n", c.name.c_str(), c.seconds, assetgen::toDbfs(c.peak), c.file.c_str(),
                    c.problem.empty() ? "" : "  !! ", c.problem.c_str());
        // One bad clip does not stop the listing; it is marked with !! and counted, and the count
        // decides the exit code.
        if (!c.problem.empty()) ++bad;
    }
    std::printf("%zu clips, %d with problems\n", clips.size(), bad);
    return bad == 0 ? 0 : 1;
}

int runAssets(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    std::string dir = th::generatedDataPath(), out;
    assetgen::SheetOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        // hasValue lets an option take the next word, which ++i then skips. An option left without
        // one, such as a final --dir, matches no branch and ends in usage().
        if (args[i] == "--dir" && hasValue) {
            dir = args[++i];
        } else if (args[i] == "--only" && hasValue) {
            options.onlyPrefix = args[++i];
        } else if (args[i] == "--cell" && hasValue) {
            options.cell = std::atoi(args[++i].c_str());
        } else if (args[i] == "--columns" && hasValue) {
            // The first word without a leading "--" is the output file, for sheet alone; a second
            // one, or any for sounds, gets the usage text.
            options.columns = std::atoi(args[++i].c_str());
        } else if (out.empty() && args[0] == "sheet" && args[i].rfind("--", 0) != 0) {
            out = args[i];
        } else {
            return usage();
        }
    }
    if (args[0] == "sheet" && !out.empty()) return runSheet(out, dir, options);
    if (args[0] == "sounds" && out.empty()) return runSounds(dir);
    return usage();
}

ToolCommandRegistrar reg{"assets", kUsage, &runAssets};

}  // namespace
