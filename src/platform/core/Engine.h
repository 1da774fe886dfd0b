// Engine: the frame loop. Owns the world, the clock and the engine systems
// (physics, drawing, sound, UI...), and runs exactly one frame per
// runFrame(input, realDelta) call. Nothing in the engine reads the system
// clock: the caller says how much real time passed.
//
// Order of work in one frame:
//   1. input            the frame's input record becomes current
//   2. start            start() of components created since the last frame
//   3. fixed steps      while the scaled clock owes a step: fixedUpdate() of
//                       every component, then the systems' fixed step
//                       (physics step and trigger reports)
//   4. update           systems' beforeUpdate (UI events), then update()
//   5. routines         resumable routines resumed once each
//   6. late update      lateUpdate()
//   7. GUI pass         onGui(), then the systems' GUI pass
//   8. drawing          the systems draw the frame
//   9. destroys         objects and components destroyed this frame go
//  10. scene load       a pending scene load replaces the loaded scene
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Settings.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace th {

struct EngineConfig {
    bool headless = true;                   // no window, no sound device
    double fixedStep = kDefaultFixedStep;   // seconds per fixed step
    double maxFrameStep = 1.0 / 3.0;        // cap on the scaled frame step, seconds
    std::uint64_t seed = 0;                 // random seed (0: fixed default seed)
    int screenWidth = kDefaultWindowWidth;  // window size in pixels (portrait)
    int screenHeight = kDefaultWindowHeight;
    bool fullscreen = false;
    bool resizable = true;
    std::string windowTitle = "Tarnhold";
};

/// A subsystem driven by the frame loop. Systems are created by factories
/// registered with registerEngineSystem, in order of their `order`.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void beginFrame() {}    // after input, before start
    virtual void fixedStep() {}     // after the components' fixed updates
    virtual void beforeUpdate() {}  // before update()
    virtual void gui() {}           // after onGui()
    virtual void draw() {}          // drawing
    virtual void endFrame() {}      // after destroys and scene load
    virtual void sceneLoaded() {}   // a scene replaced the loaded one
    /// Fills the next frame's input from a window; false when this system
    /// has no window (headless).
    virtual bool pollInput(InputFrame& /*frame*/) { return false; }
};

using EngineSystemFactory = std::function<std::unique_ptr<EngineSystem>(const EngineConfig&)>;
/// Registers a system made for every Engine (lower order runs first).
bool registerEngineSystem(int order, EngineSystemFactory factory);

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine of this process, or nullptr. Only one exists at a time.
    static Engine* current();

    World& world() { return *world_; }
    Clock& clock() { return clock_; }
    const EngineConfig& config() const { return config_; }

    /// Runs one frame with this input and this much real time since the last.
    void runFrame(const InputFrame& input, double realDelta);

    /// The system of type S, or nullptr.
    template <class S>
    S* system() const {
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<S*>(s.get())) return t;
        }
        return nullptr;
    }

    /// Asks the systems for the next frame's input (the window backend
    /// answers); leaves `frame` empty when none has a window.
    bool pollInput(InputFrame& frame) {
        for (auto& s : systems_) {
            if (s->pollInput(frame)) return true;
        }
        return false;
    }

    bool quitRequested() const { return quit_; }
    /// Ends the run after this frame, or, on a platform with a quit
    /// handler (AppState.h), lets the handler answer instead.
    void requestQuit();
    /// Ends the run as a failure: quits after this frame and the program
    /// exits with `code` (the first failure's code stays).
    void failRun(int code = 1) {
        quit_ = true;
        if (exitCode_ == 0) exitCode_ = code;
    }
    int exitCode() const { return exitCode_; }

    /// A short line for the player about something the game could not do
    /// (progress that could not be saved), shown on top of the screen for
    /// `seconds` of real time; a newer notice replaces an older one.
    void postNotice(std::string text, double seconds = 5);
    /// The notice to show now, or "" once it has run out.
    const std::string& notice() const;

    /// Called by the world when a scene has replaced the loaded one.
    void sceneLoaded();

private:
    EngineConfig config_;
    Clock clock_;
    std::unique_ptr<World> world_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    bool quit_ = false;
    int exitCode_ = 0;
    std::string notice_;
    double noticeUntil_ = 0;  // real time the notice goes
};

}  // namespace th
