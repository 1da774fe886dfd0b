// Notices for the player: a short line about something the game could not
// do (progress that could not be saved), shown on screen by the running
// engine (Engine::postNotice). Code that must not depend on the engine (the
// save records) posts through here; without an engine nothing is shown.
#pragma once

#include <functional>
#include <string>

namespace th {

using NoticeSink = std::function<void(std::string text, double seconds)>;

/// Shows `text` to the player for `seconds` of real time.
void postPlayerNotice(std::string text, double seconds = 5);
/// Replaces where notices go (the engine sets itself); returns the old sink.
NoticeSink setNoticeSink(NoticeSink sink);

}  // namespace th
