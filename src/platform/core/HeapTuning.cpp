#include "platform/core/HeapTuning.h"

#include <atomic>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace th {

// Why: the game decodes pictures of 0.1 to 6 MB on worker threads, keeps them
// until they are textures, then frees them, scene after scene. glibc's
// defaults suit short programs badly here:
// - Every thread that allocates gets an arena of its own (up to 8 per core);
//   the decoding workers' and the GL driver's threads each keep freed memory
//   in theirs. Two arenas are enough for a main thread and a few workers.
// - Blocks from 128 KB up are mapped on their own, but each such block freed
//   raises that limit to its size (up to 32 MB), so after the first large
//   picture went, every later picture is carved from an arena and its pages
//   stay with the process when freed. A fixed limit stops that raise: a
//   decoded picture is mapped alone and goes back to the system when freed.
// - The trim threshold rises along with it; a fixed one keeps the top of
//   each heap given back once 128 KB of it is free.
// Below 128 KB (draw lists, strings, small frames) blocks stay in the arenas
// as the defaults keep them, so a frame makes no more system calls than
// without the tuning.
// An option given in the environment (MALLOC_ARENA_MAX=4 ...) is left as given.
bool tuneHeap() {
#if defined(__GLIBC__)
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return false;
    struct Option {
        int param;
        int value;
        const char* environment;
    };
    constexpr Option kOptions[] = {
        {M_ARENA_MAX, 2, "MALLOC_ARENA_MAX"},
        {M_MMAP_THRESHOLD, 128 * 1024, "MALLOC_MMAP_THRESHOLD_"},
        {M_TRIM_THRESHOLD, 128 * 1024, "MALLOC_TRIM_THRESHOLD_"},
    };
    for (const Option& o : kOptions) {
        if (!std::getenv(o.environment)) mallopt(o.param, o.value);
    }
    return true;
#else
    return false;
#endif
}

}  // namespace th
