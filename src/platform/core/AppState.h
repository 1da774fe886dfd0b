// Whether the application is in front of the player. A phone sends a game to
// the background when the player switches apps or locks the screen (the web
// build hears it as the page being hidden); the backend says so here, and
// game code that must react (pause a level, keep progress) listens. Called
// outside frames: a hidden page runs none until it is shown again.
#pragma once

#include <functional>

namespace th {

/// Called with true when the application goes to the background and false
/// when it comes back. Returns an id for removeAppStateListener.
int addAppStateListener(std::function<void(bool suspended)> listener);
void removeAppStateListener(int id);

/// For backends: tells every listener, in the order they were added.
/// Repeated news of the same state is passed on only once.
void notifyAppSuspended(bool suspended);
bool appSuspended();

/// For platforms whose app does not end itself (a browser page is left by
/// its player, never closed by the game): a handler that takes every
/// request to quit in place of ending the run. Null removes it.
void setQuitHandler(std::function<void()> handler);
/// Whether the app can end itself (no quit handler): game code offers
/// "quit" only then, and goes back to its main menu otherwise.
bool appCanQuit();
/// Passes a request to quit to the handler; false when there is none (the
/// run then ends).
bool handleQuitRequest();

}  // namespace th
