// AssetLoader: pictures and sounds read from disk once, ahead of their
// first use. Worker threads read every file they are given, in order, while
// the game runs; a caller that needs a file takes it when ready, waits for
// it when a worker has it in hand, or reads it itself when no worker has
// come to it yet. Either way a file is read exactly once and gives the
// same result, so the game runs the same frames whatever the timing.
// Messages of failed reads go back to the caller, never to the log from
// a worker.
//
// Without threads (TARNHOLD_NO_THREADS, set for the web build) nothing is
// read ahead: every file is read when first asked for.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace th {

class AssetLoader {
public:
    /// A reader turns a path into a value (null with `error` set on failure).
    using Reader = std::function<std::shared_ptr<const void>(const std::string& path, std::string& error)>;

    explicit AssetLoader(Reader reader);
    /// Waits for the files in hand, skips the rest.
    ~AssetLoader();

    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    /// Starts reading `paths` ahead, after those queued earlier, on up to
    /// `workers` threads (none without threads). A path taken earlier is
    /// read again (its value was handed over).
    void readAhead(std::vector<std::string> paths, int workers = 1);
    /// Hands over the value of `path`, read now if nobody has read it yet;
    /// `error` is set when the read failed. The loader keeps no copy: a
    /// second take of the same path reads the file again (or takes it from
    /// a later readAhead).
    std::shared_ptr<const void> take(const std::string& path, std::string& error);
    /// Drops the values read ahead and not yet taken of every path `keep`
    /// refuses; a later take reads such a path again.
    void discard(const std::function<bool(const std::string&)>& keep);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace th
