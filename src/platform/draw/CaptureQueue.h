// CaptureQueue: screen captures turned into PNG files away from the frame.
// Each job is a copy of a frame's draw list; worker threads rasterise and
// encode it. A file appears under its own name only once it is complete
// (written beside it, then renamed), and files appear in the order they
// were asked for. At most `maxPending` jobs wait or run: asking for more
// waits for the oldest, so a long recording holds a bounded amount of
// memory and drops no frame.
//
// Without threads (TARNHOLD_NO_THREADS, set for the web build) every job is
// done at once on the caller's thread, with the same files as the result.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/DrawList.h"

namespace th {

/// Gives every texture of `list` that has no pixels (a picture kept only as a
/// window texture) its pixels again, read from its file, for rasterising in
/// software. Such textures that cannot be read again are drawn as nothing.
void restorePixels(DrawList& list);

class CaptureQueue {
public:
    /// `workers` 0: a number that suits the machine (none without threads).
    explicit CaptureQueue(std::size_t maxPending = 8, int workers = 0);
    /// Finishes every job first.
    ~CaptureQueue();

    CaptureQueue(const CaptureQueue&) = delete;
    CaptureQueue& operator=(const CaptureQueue&) = delete;

    /// Writes `list` rasterised at `scale` times its size to `path`.
    void submit(std::string path, DrawList list, int scale);
    /// Waits until every file asked for so far is written (or has failed).
    void finish();
    /// Messages of failed jobs since the last call, in job order.
    std::vector<std::string> takeErrors();
    /// Worker threads in use (0: jobs run on the caller's thread).
    int workers() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace th
