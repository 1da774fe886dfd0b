/*
 * Rebuilds the score text from the current session on every GUI pass, so a changed score shows
 * without any notification.
 */
#include "ui/MenuHUD.h"

#include <charconv>

#include "game/Session.h"
#include "platform/core/Engine.h"
#include "platform/core/TypeRegistry.h"

TH_COMPONENT(MenuHUD) {}

MenuHUD::MenuHUD() {
    const th::Engine* engine = th::Engine::current();
    // The width is read once, at construction; without an engine it is 0.
    textarea = {0, 0, engine ? static_cast<float>(engine->config().screenWidth) : 0.0f, 20};
}

std::string MenuHUD::labelText() const {
    game::Session* session = game::currentSession();
    if (!session || session->gameMode() != GameMode::Playing) return {};
    const game::PlayerTally* player = session->tally();
    if (!player) return {};
    // Shortest text that reads back as the same float: 1250 -> "1250".
    char digits[32];
    // to_chars writes no terminating zero, so the returned end pointer bounds the string.
    const auto end = std::to_chars(digits, digits + sizeof digits, player->getScore()).ptr;
    return "Score:" + std::string(digits, end);
}

void MenuHUD::onGui() {
    const std::string text = labelText();
    if (!text.empty()) th::Gui::label(textarea, text);
}
