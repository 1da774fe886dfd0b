// CaptureQueue: screen captures turned into PNG files away from the frame.
// Each job is a copy of a frame's draw list; a worker thread rasterises and
// encodes it (one keeps up with a capture every frame: a few milliseconds
// of rasterising, libpng's fastest setting for the rest). A file appears
// under its own name only once it is complete (written beside it, then
// renamed), and files appear in the order they were asked for. At most
// `maxPending` jobs wait or run: asking for more waits for the oldest, so a
// long recording holds a bounded amount of memory and drops no frame.
// Draw lists, the frame picture and the encoder's buffers are reused from
// one job to the next.
//
// Pictures kept only as window textures (no pixels) are decoded once for
// the captures (PixelCache) and kept while captures go on, not once per
// capture; releaseCache lets them go.
//
// Without threads (TARNHOLD_NO_THREADS, set for the web build) every job is
// done at once on the caller's thread, with the same files as the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw/DrawList.h"

namespace th {

/// Gives every texture of `list` that has no pixels (a picture kept only as a
/// window texture) its pixels again, read from its file, for rasterising in
/// software. Such textures that cannot be read again are drawn as nothing.
void restorePixels(DrawList& list);

/// The pixels of pictures kept only as textures, read once and kept for the
/// captures that follow (by bitmap id, which a stand-in shares with its
/// picture). For one thread at a time.
class PixelCache {
public:
    /// As restorePixels, reading each picture only when the cache has not
    /// got it; pictures not drawn by the last `keepFor` lists go.
    void restore(DrawList& list, std::size_t keepFor = 120);
    void clear() { entries_.clear(); }
    /// Pictures read so far (for tests and benchmarks).
    std::size_t reads() const { return reads_; }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::shared_ptr<const Bitmap> pixels;  // null: could not be read
        std::size_t lastList = 0;
    };
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::size_t lists_ = 0;
    std::size_t reads_ = 0;
};

class CaptureQueue {
public:
    /// `workers` 0: one (none without threads). More than one rasterise and
    /// encode side by side, for captures larger than a frame's time.
    explicit CaptureQueue(std::size_t maxPending = 8, int workers = 0);
    /// Finishes every job first.
    ~CaptureQueue();

    CaptureQueue(const CaptureQueue&) = delete;
    CaptureQueue& operator=(const CaptureQueue&) = delete;

    /// Writes `list` (copied) rasterised at `scale` times its size to `path`.
    void submit(std::string path, const DrawList& list, int scale);
    /// Lets go of the pixels kept for captures (once no capture is asked for a while).
    void releaseCache();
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
