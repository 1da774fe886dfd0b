// For worker threads of ours: a lower priority than the frame's, and
// cleanup for those that call into SDL (the picture codec does): SDL keeps
// per-thread data, such as its error message, that only its own threads
// free by themselves.
#pragma once

namespace th {

/// Frees the calling thread's SDL data; call last thing in a worker thread.
void releaseSdlThreadData();

/// Lowers the calling thread's scheduling priority by `niceness` (1 to 19)
/// where the system allows it, so that background work yields to the
/// frame. Does nothing elsewhere.
void lowerThreadPriority(int niceness);

}  // namespace th
