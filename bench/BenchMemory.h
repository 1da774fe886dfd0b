// Memory figures for the benchmark programs: the game's own heap (malloc's
// count of the bytes it handed out, small and mapped blocks) and the peak
// resident set of the process (which also holds drivers and code).
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

#include "platform/core/HeapTuning.h"

namespace bench {

// The figures are taken with the allocator set up as the game's main sets
// it, before the benchmark starts any thread.
inline const bool kGameHeapOptions = th::tuneHeap();

inline double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

inline double peakRssBytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    }
    return 0;
}

}  // namespace bench
