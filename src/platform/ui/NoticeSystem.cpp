// Shows the engine's notice for the player (Engine::postNotice) as one GUI
// label on a dark band across the top of the screen, above every canvas, for
// as long as the notice lasts.
#include "platform/core/Engine.h"
#include "platform/draw/Screen.h"
#include "platform/ui/Gui.h"

namespace th {
namespace {

class NoticeSystem final : public EngineSystem {
public:
    void gui() override {
        Engine* e = Engine::current();
        if (!e || e->notice().empty()) return;
        const Color previousColor = Gui::color, previousBacking = Gui::backing;
        const int previousSize = Gui::fontSize;
        // Light text on a dark band, readable over any scene.
        Gui::color = {1.0f, 0.85f, 0.3f, 1.0f};
        Gui::backing = {0.0f, 0.0f, 0.0f, 0.75f};
        Gui::fontSize = 18;
        Gui::label({14, 14, static_cast<float>(Screen::width() - 28), 40}, e->notice());
        Gui::color = previousColor;
        Gui::backing = previousBacking;
        Gui::fontSize = previousSize;
    }
};

// Before the media system draws the frame's labels.
[[maybe_unused]] const bool kRegistered = registerEngineSystem(
    450, [](const EngineConfig&) -> std::unique_ptr<EngineSystem> { return std::make_unique<NoticeSystem>(); });

}  // namespace
}  // namespace th
