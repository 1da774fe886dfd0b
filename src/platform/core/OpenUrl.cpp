#include "platform/core/OpenUrl.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/core/Log.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace th {

namespace {

UrlOpener& opener() {
    static UrlOpener hook;
    return hook;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

#ifdef __EMSCRIPTEN__
// In the browser: a new tab, with no way back to the game's page.
EM_JS(int, th_open_tab, (const char* url), {
    try {
        window.open(UTF8ToString(url), "_blank", "noopener");
        return 1;
    } catch (e) {
        return 0;
    }
});

bool spawnBrowser(const std::string& url) {
    if (th_open_tab(url.c_str())) return true;
    logError("Could not open " + url + " in a new tab");
    return false;
}
#else
bool spawnBrowser(const std::string& url) {
    // argv entries are not modified by posix_spawnp; the casts only satisfy
    // its historical signature.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        logError("Could not start xdg-open to open " + url + ": " + std::strerror(rc));
        return false;
    }
    // Reaped on a side thread so a slow browser start never holds up a frame
    // and no zombie process is left behind.
    std::thread([pid, url] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) logError("xdg-open failed to open " + url);
    }).detach();
    return true;
}
#endif

}  // namespace

bool isWebUrl(const std::string& url) {
    std::size_t schemeLength = 0;
    if (startsWithNoCase(url, "https://")) {
        schemeLength = 8;
    } else if (startsWithNoCase(url, "http://")) {
        schemeLength = 7;
    } else {
        return false;
    }
    if (url.size() == schemeLength || url[schemeLength] == '/') return false;  // no host
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool openUrl(const std::string& url) {
    if (!isWebUrl(url)) {
        logError("Refusing to open \"" + url + "\": only http:// and https:// addresses are opened");
        return false;
    }
    if (opener()) return opener()(url);
    return spawnBrowser(url);
}

UrlOpener setUrlOpener(UrlOpener hook) { return std::exchange(opener(), std::move(hook)); }

}  // namespace th
