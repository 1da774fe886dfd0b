// The page's side of the game's files: the page downloads the packs while
// the game plays and writes their files into the file system; it tells the
// program which files are still on their way before the game starts
// (th_web_files_pending) and which arrived as each pack is written
// (th_web_files_arrived). Both take one file a line: its path, and for
// th_web_files_pending after it, each after a tab, a picture's size
// ("640x480") and "late" for a file a scene may start without. See
// platform/resources/PendingFiles.h for what the game makes of it.
#include <emscripten/emscripten.h>

#include <cstdio>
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

th::PendingFile pendingFile(const std::string& line) {
    th::PendingFile f;
    std::size_t at = line.find('\t');
    f.path = line.substr(0, at);
    while (at != std::string::npos) {
        std::size_t end = line.find('\t', at + 1);
        const std::string word = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        int w = 0, h = 0;
        char rest = 0;
        if (word == "late") {
            f.late = true;
        } else if (std::sscanf(word.c_str(), "%dx%d%c", &w, &h, &rest) == 2 && w > 0 && h > 0) {
            f.width = w;
            f.height = h;
        }
        at = end;
    }
    return f;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void th_web_files_pending(const char* text) {
    std::vector<th::PendingFile> files;
    for (const std::string& line : lines(text)) files.push_back(pendingFile(line));
    th::markFilesPending(files);
}

EMSCRIPTEN_KEEPALIVE void th_web_files_arrived(const char* paths) { th::markFilesArrived(lines(paths)); }

}  // extern "C"
