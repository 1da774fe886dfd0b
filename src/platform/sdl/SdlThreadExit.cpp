/*
 * Frees the SDL thread-local data of whichever thread calls it.
 */
#include "platform/sdl/SdlThreadExit.h"

#include <SDL.h>

namespace th {

void releaseSdlThreadData() { SDL_TLSCleanup(); }

}  // namespace th
