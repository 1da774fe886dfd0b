// Cleanup for worker threads of ours that call into SDL (the picture codec
// does): SDL keeps per-thread data, such as its error message, that only
// its own threads free by themselves.
#pragma once

namespace th {

/// Frees the calling thread's SDL data; call last thing in a worker thread.
void releaseSdlThreadData();

}  // namespace th
