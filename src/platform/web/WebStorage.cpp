/*
 * Keeps a folder of Emscripten's in-memory file system in step with IndexedDB through FS.syncfs.
 * Loading is asynchronous: loadWebStorage parks its callback, and th_storage_loaded later makes
 * the subfolders, hooks saves to a flush and runs it, whether or not the read worked. Flushes
 * share the state in Module.thStorage, so they do nothing until a load has begun.
 */
#include "platform/web/WebStorage.h"

#include <emscripten/emscripten.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/save/SaveFile.h"

// Module.thStorage counts the finished writes (the browser tests read it).
// (the JavaScript bodies below are not C++ to the formatter)
// clang-format off
EM_JS(void, th_storage_load, (const char* root), {
    var dir = UTF8ToString(root);
    Module.thStorage = {busy: false, again: false, writes: 0, failed: 0};
    try { FS.mkdir(dir); } catch (e) {}
    try {
        FS.mount(IDBFS, {}, dir);
    } catch (e) {
        _th_storage_loaded(0);
        return;
    }
    FS.syncfs(true, function(err) { _th_storage_loaded(err ? 0 : 1); });
});

// Three calls during one write only set `again`, so they cost one further write, which carries all
// their changes.
EM_JS(void, th_storage_flush, (void), {
    var s = Module.thStorage;
    if (!s) return;
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    FS.syncfs(false, function(err) {
        // Cleared before the repeat below, which would otherwise find `busy` set and start
        // nothing.
        s.busy = false;
        if (err) { s.failed++; _th_storage_failed(); } else { s.writes++; }
        if (s.again) { s.again = false; _th_storage_flush_again(); }
    });
});

// Runs after the read, because syncing from IndexedDB removes entries the stored copy lacks. mkdir
// throws for a folder already there, hence the catch.
EM_JS(void, th_storage_folders, (const char* root), {
    var dir = UTF8ToString(root);
    ["/save", "/config"].forEach(function(sub) { try { FS.mkdir(dir + sub); } catch (e) {} });
});
// clang-format on

namespace {
std::function<void()>& readyCallback() {
    static std::function<void()> f;
    return f;
}
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void th_storage_loaded(int ok) {
    if (!ok) th::logError("saved games cannot be read from this browser's storage; playing without them");
    th_storage_folders(th::kWebStorageRoot);
    th::setSaveWrittenHook([](const std::string&) { th::flushWebStorage(); });
    auto ready = std::move(readyCallback());
    if (ready) ready();
}

EMSCRIPTEN_KEEPALIVE void th_storage_failed() {
    th::logWarning("a save could not be written to this browser's storage");
}

EMSCRIPTEN_KEEPALIVE void th_storage_flush_again() { th_storage_flush(); }

}  // extern "C"

namespace th {

void loadWebStorage(std::function<void()> ready) {
    // Stored first: a failed mount calls th_storage_loaded before th_storage_load returns.
    readyCallback() = std::move(ready);
    th_storage_load(kWebStorageRoot);
}

void flushWebStorage() { th_storage_flush(); }

}  // namespace th
