/*
 * Lets a worker thread drop its SDL thread-local storage before ending.
 */
#include "platform/sdl/SdlThreads.h"

#include <SDL.h>

namespace th {

void releaseSdlThreadData() { SDL_TLSCleanup(); }

}  // namespace th
