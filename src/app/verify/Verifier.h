// The verifier's core: replays a game's input record on this build's engine
// and data, headless, through the same run as `tarnhold --replay`, and
// compares what the replayed game ends with against what was posted.
//
//   th::verify::Verifier v(scratchFolder);
//   auto verdict = v.verifyField(job.record, job.game);   // the post's "record"
//   if (!verdict.verified) log(verdict.reason);
//
// A record is outside input: before anything of it reaches the replay it is
// checked line by line (length, nesting, frame times, frame count), and the
// replay itself is cut off after the frames the level can last and after a
// wall-time guard. One Verifier runs one replay at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "service/ServiceRules.h"
#include "service/Storage.h"

namespace th::verify {

/// Bounds on one job.
struct ReplayLimits {
    std::size_t maxFrameLine = 4096;  // bytes of one frame line; a frame's input is far smaller
    int maxNesting = 6;               // brackets deep in one frame line (a frame needs 4)
    double maxFrameSeconds = 3600;  // a frame's dt: a phone suspended for an hour (the clock takes at most 1/3 s of it)
    std::int64_t maxFrames = 2'000'000;  // frames of any record (about 9 hours at 60 Hz)
    int framesPerSecond = 240;           // the fastest display a level's frame budget allows for
    double secondsPerWave = 180;         // play a wave can take at most, past its delay
    double pauseSeconds = 1800;          // paused, intro and end screens a record may hold
    double wallSeconds = 120;            // a replay running longer is given up
};

/// What a replay found.
struct Verdict {
    bool verified = false;
    std::string reason;          // why not; "" when verified
    bool retry = false;          // the verifier failed, not the record (its scratch folder): not a verdict
    std::int64_t frames = 0;     // frames replayed
    service::GamePost replayed;  // the replayed game's level and numbers, as the game posts them
};

class Verifier {
public:
    /// `scratch`: a folder of this verifier's own for the replay's file and
    /// its save folder (emptied before every replay). `dataDir`: the game
    /// data to replay with ("" = the build's own).
    explicit Verifier(std::filesystem::path scratch, std::string dataDir = "", ReplayLimits limits = {});

    /// The build version records must name to be replayed here.
    static std::string version();
    /// The fingerprint of the data this verifier replays with.
    const std::string& data() const { return data_; }

    /// Verifies a posted record field (base64 of gzip) against `posted`.
    Verdict verifyField(const std::string& field, const service::GamePost& posted);
    /// Verifies record text (JSON lines) against `posted`.
    Verdict verifyText(const std::string& text, const service::GamePost& posted);

private:
    std::filesystem::path scratch_;
    std::string dataDir_;
    std::string data_;
    ReplayLimits limits_;
};

/// How a verifier takes its jobs from the queue.
struct QueueOptions {
    int minPriority = 0;       // 1: only games that would enter a top 100
    int leaseMillis = 300000;  // a claim's lease; longer than a replay's wall-time guard
    int maxAttempts = 3;       // a job claimed more often than this (its verifiers died on it) is refused unreplayed
};

/// What one turn of the queue did.
enum class JobOutcome { Verified, Refused, Lost, Empty, Failed };

/// Claims the next job of this verifier's version and data, replays it and
/// finishes it. `line` gets one line for the log (game, outcome, reason).
/// `claimed` (may be empty) runs once a job is claimed, before its replay.
JobOutcome verifyNext(service::Storage& storage, Verifier& verifier, const QueueOptions& options, std::string* line,
                      const std::function<void(const service::VerifyJob&)>& claimed = {});

}  // namespace th::verify
