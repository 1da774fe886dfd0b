#include "platform/sdl/SdlThreads.h"

#include <SDL.h>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace th {

void releaseSdlThreadData() { SDL_TLSCleanup(); }

void lowerThreadPriority(int niceness) {
#ifdef __linux__
    // Linux keeps a nice value per thread: this one's, by its thread id.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, ::getpriority(PRIO_PROCESS, tid) + niceness);
#else
    (void)niceness;
#endif
}

}  // namespace th
