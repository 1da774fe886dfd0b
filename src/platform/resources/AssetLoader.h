// AssetLoader: pictures and sounds read from disk once, ahead of their
// first use. Worker threads read every file they are given, in order, while
// the game runs; a caller that needs a file takes it when ready, waits for
// it when a worker has it in hand, or reads it itself when no worker has
// come to it yet. Either way a file is read exactly once and gives the
// same result, so the game runs the same frames whatever the timing.
// Messages of failed reads go back to the caller, never to the log from
// a worker. With a hold limit the workers stop reading while the values
// read and not yet taken come to that many bytes, and go on as values are
// taken or discarded: reading ahead never holds more than about that much.
//
// Without threads (TARNHOLD_NO_THREADS, set for the web build) the queued
// files are read when the main loop has time between frames
// (readAheadIdle), with the same rules; what is taken before that is read
// on the spot.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace th {

class AssetLoader {
public:
    /// A reader turns a path into a value (null with `error` set on failure).
    using Reader = std::function<std::shared_ptr<const void>(const std::string& path, std::string& error)>;

    /// The bytes a value holds, for the hold limit.
    using Sizer = std::function<std::size_t(const void* value)>;

    explicit AssetLoader(Reader reader);
    /// Workers read no further while values not yet taken hold `bytes` or
    /// more (as `sizer` counts them); unlimited by default.
    void setHoldLimit(std::size_t bytes, Sizer sizer);
    /// Waits for the files in hand, skips the rest.
    ~AssetLoader();

    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    /// Starts reading `paths` ahead, after those queued earlier, on up to
    /// `workers` threads (none without threads). A path taken earlier is
    /// read again (its value was handed over).
    void readAhead(std::vector<std::string> paths, int workers = 1);
    /// Starts reading `paths` before everything queued by readAhead, and
    /// whatever the hold limit, on up to `workers` threads: for files a
    /// caller takes within a frame or two.
    void readSoon(std::vector<std::string> paths, int workers = 1);
    /// Hands over the value of `path`, read now if nobody has read it yet;
    /// `error` is set when the read failed. The loader keeps no copy: a
    /// second take of the same path reads the file again (or takes it from
    /// a later readAhead).
    std::shared_ptr<const void> take(const std::string& path, std::string& error);
    /// Whether the value of `path` is read and not taken: take() hands it
    /// over at once.
    bool ready(const std::string& path) const;
    /// Drops the values read ahead and not yet taken of every path `keep`
    /// refuses, and skips such paths still waiting in the queue; a later
    /// take (or readAhead) reads such a path again.
    void discard(const std::function<bool(const std::string&)>& keep);

    /// Entries of the loader's own bookkeeping (paths it tracks, queued
    /// paths): bounded by the files given to it between two calls of
    /// readAhead or readSoon, however many calls came before.
    std::size_t trackedEntries() const;

    /// Without threads: reads files queued by readAhead, one of each live
    /// loader in turn, until `enough()` says so after a file or nothing is
    /// left to read (within the hold limits). Returns whether some could
    /// still be read. With threads the workers do that: returns false.
    static bool readAheadIdle(const std::function<bool()>& enough);
    /// Whether readAheadIdle() would read anything now.
    static bool canReadAheadIdle();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace th
