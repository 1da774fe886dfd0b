// The web build's entry point. The page passes the command line in
// Module.arguments (see web/index.html: the "args" query parameter); saves
// and settings live in the browser's storage (WebStorage.h), loaded before
// the first frame; then the browser calls one frame per display refresh.
// Between frames, tasks of their own read the files the scenes queued for
// reading ahead (the web build has no worker threads), a few milliseconds
// at a time, so that frames seldom decode a picture themselves.
//
// Files not in the first download arrive while the game plays (WebFiles.cpp):
// the page names them in Module.onProgramReady, before the game starts, and
// hears through Module.onFilesAwaited(true / false) when a scene change
// starts and stops waiting for some of them.
//
// For the page and its tests: th_web_unlock_audio() (from a user gesture),
// th_web_state(), th_web_component(type) and th_web_ui_rect(path) (JSON),
// th_web_stats() (frame times), and Module.onGameStarted / onFirstFrame / onGameOver if set.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/AppState.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/draw/Camera.h"
#include "platform/draw/Screen.h"
#include "platform/resources/AssetLoader.h"
#include "platform/resources/PendingFiles.h"
#include "platform/resources/Resources.h"
#include "platform/ui/RectLayout.h"
#include "platform/web/WebBackend.h"
#include "platform/web/WebStorage.h"

namespace {

struct WebRun {
    std::unique_ptr<th::GameRun> game;
    std::int64_t frames = 0;
    double stepMs = 0;  // time spent inside the frames, all of them
    double firstFrameAt = 0;
    std::string reply;           // the last JSON handed to the page
    bool readingAhead = false;   // a read-ahead task is waiting for its turn
    bool awaitingFiles = false;  // what the page was last told (onFilesAwaited)
};

// Time for reading ahead per task; a browser task this short leaves the next
// animation frame on time.
constexpr double kReadAheadSliceMs = 4;

WebRun& web() {
    static WebRun w;
    return w;
}

void readAheadTask(void*);

void scheduleReadAhead() {
    WebRun& w = web();
    if (w.readingAhead || !th::AssetLoader::canReadAheadIdle()) return;
    w.readingAhead = true;
    emscripten_set_timeout(&readAheadTask, 0, nullptr);
}

void readAheadTask(void*) {
    web().readingAhead = false;
    const double until = emscripten_get_now() + kReadAheadSliceMs;
    if (th::AssetLoader::readAheadIdle([until] { return emscripten_get_now() >= until; })) scheduleReadAhead();
}

// One animation frame; false ends the loop. The browser's own animation-frame
// loop (html5.h) calls it: it does less around each frame than the toolchain's
// main loop.
EM_BOOL frame(double, void*) {
    WebRun& w = web();
    double begin = emscripten_get_now();
    bool more = w.game->step();
    double spent = emscripten_get_now() - begin;
    w.stepMs += spent;
    if (++w.frames == 1) {
        w.firstFrameAt = emscripten_get_now();
        // clang-format off
        EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
        // clang-format on
    }
    if (!more) {
        int code = w.game->exitCode();
        // clang-format off
        EM_ASM({ if (Module.onGameOver) Module.onGameOver($0); }, code);
        // clang-format on
        return EM_FALSE;
    }
    if (bool awaiting = th::takeFilesAwaited(); awaiting != w.awaitingFiles) {
        w.awaitingFiles = awaiting;
        // clang-format off
        EM_ASM({ if (Module.onFilesAwaited) Module.onFilesAwaited(!!$0); }, awaiting);
        // clang-format on
    }
    scheduleReadAhead();
    return EM_TRUE;
}

// Whether the files of the scene the run starts in are here. The first
// download holds the studio intro's; a start straight in another scene
// (--scene N) waits for what that scene shows at its start, as a scene
// change does (Resources::filesHere).
bool firstSceneHere(const th::RunOptions& options) {
    std::vector<std::string> list;
    std::string error;
    if (options.scene < 0 || !th::World::readBuildList(list, error) || options.scene >= static_cast<int>(list.size())) {
        return true;  // the start reports what is wrong
    }
    return th::Resources::filesHere(list[static_cast<std::size_t>(options.scene)]);
}

void startGame(const th::RunOptions& options);

void startWhenHere(void* opaque) {
    auto* options = static_cast<th::RunOptions*>(opaque);
    if (!firstSceneHere(*options)) {
        emscripten_set_timeout(&startWhenHere, 100, opaque);
        return;
    }
    // clang-format off
    EM_ASM({ if (Module.onFilesAwaited) Module.onFilesAwaited(false); });
    // clang-format on
    th::RunOptions run = *options;
    delete options;
    startGame(run);
}

void startGame(const th::RunOptions& options) {
    WebRun& w = web();
    if (!firstSceneHere(options)) {
        // clang-format off
        EM_ASM({
            if (Module.onFilesAwaited) Module.onFilesAwaited(true);
            if (Module.fetchPacks) Module.fetchPacks();
        });
        // clang-format on
        emscripten_set_timeout(&startWhenHere, 100, new th::RunOptions(options));
        return;
    }
    w.game = std::make_unique<th::GameRun>(options);
    if (!w.game->start()) {
        // clang-format off
        EM_ASM({ if (Module.onGameOver) Module.onGameOver($0); }, w.game->exitCode());
        // clang-format on
        return;
    }
    // clang-format off
    EM_ASM({ if (Module.onGameStarted) Module.onGameStarted(); });
    // clang-format on
    scheduleReadAhead();
    emscripten_request_animation_frame_loop(&frame, nullptr);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void th_web_unlock_audio() { th::unlockWebAudio(); }

EMSCRIPTEN_KEEPALIVE const char* th_web_state() {
    WebRun& w = web();
    nlohmann::json j = {{"frames", w.frames}, {"suspended", th::appSuspended()}};
    if (th::Engine* e = th::Engine::current()) {
        j["scene"] = e->world().activeSceneBuildIndex();
        j["timeScale"] = e->clock().timeScale();
        j["frame"] = e->clock().frameNumber();
        // The screen as the game lays it out: size and safe insets in pixels.
        const th::SafeInsets in = th::Screen::safeInsets();
        j["screen"] = {th::Screen::width(), th::Screen::height()};
        j["safeInsets"] = {in.left, in.top, in.right, in.bottom};
    }
    w.reply = j.dump();
    return w.reply.c_str();
}

// Every object with a component of type `type`: its name, its place on the
// screen (pixels, y up) and the component's fields.
EMSCRIPTEN_KEEPALIVE const char* th_web_component(const char* type) {
    WebRun& w = web();
    nlohmann::json out = nlohmann::json::array();
    const std::string wanted = type ? type : "";
    th::Engine* e = th::Engine::current();
    th::Camera* cam = e ? th::Camera::main() : nullptr;
    if (e) {
        for (const auto& o : e->world().objects()) {
            if (!o) continue;
            nlohmann::json dump = th::dumpObject(*o);
            for (const auto& comp : dump.value("components", nlohmann::json::array())) {
                if (comp.value("type", "") != wanted) continue;
                th::Vec3 p = o->transform().position();
                th::Vec3 s = cam ? cam->worldToScreenPoint(p) : th::Vec3{};
                out.push_back({{"name", o->name},
                               {"screen", {s.x, s.y}},
                               {"fields", comp.value("fields", nlohmann::json::object())}});
            }
        }
    }
    w.reply = out.dump();
    return w.reply.c_str();
}

// The screen rectangle (pixels, y up) of the UI object at `path`; null when none.
EMSCRIPTEN_KEEPALIVE const char* th_web_ui_rect(const char* path) {
    WebRun& w = web();
    nlohmann::json out = nullptr;
    th::GameObject* o = th::Engine::current() && path ? th::world().find(path) : nullptr;
    if (auto* r = o ? o->getComponent<th::RectLayout>() : nullptr) {
        th::UiRect rect = r->screenRect();
        out = {
            {"min", {rect.min.x, rect.min.y}}, {"max", {rect.max.x, rect.max.y}}, {"active", o->activeInHierarchy()}};
    }
    w.reply = out.dump();
    return w.reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* th_web_stats() {
    WebRun& w = web();
    w.reply = nlohmann::json{{"frames", w.frames}, {"stepMs", w.stepMs}, {"firstFrameAt", w.firstFrameAt}}.dump();
    return w.reply.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = th::parseCommandLine(args, error);
    if (!options) {
        th::logError("tarnhold: " + error);
        return 2;
    }
    std::string config = std::string(th::kWebStorageRoot) + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (options->saveDir.empty()) options->saveDir = std::string(th::kWebStorageRoot) + "/save";
    th::RunOptions run = *options;
    // clang-format off
    EM_ASM({ if (Module.onProgramReady) Module.onProgramReady(); });
    // clang-format on
    th::loadWebStorage([run] { startGame(run); });
    return 0;  // the runtime stays: the browser calls the frames
}
