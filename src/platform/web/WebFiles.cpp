// The page's side of the game's files: the page downloads the packs while
// the game plays and writes their files into the file system; it tells the
// program which files are still on their way before the game starts
// (th_web_files_pending) and which arrived as each pack is written
// (th_web_files_arrived). Both take the paths one a line. See
// platform/resources/PendingFiles.h for what the game makes of it.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "platform/resources/PendingFiles.h"

namespace {

std::vector<std::string> lines(const char* text) {
    std::vector<std::string> out;
    std::string line;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\n') {
            if (!line.empty()) out.push_back(std::move(line));
            line.clear();
        } else {
            line += *c;
        }
    }
    if (!line.empty()) out.push_back(std::move(line));
    return out;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void th_web_files_pending(const char* paths) { th::markFilesPending(lines(paths)); }

EMSCRIPTEN_KEEPALIVE void th_web_files_arrived(const char* paths) { th::markFilesArrived(lines(paths)); }

}  // extern "C"
