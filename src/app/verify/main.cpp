// tarnhold-verify: replays the input records of posted games from the
// service's database and marks each game verified or refused. Options are
// described by --help.
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/verify/Verifier.h"
#include "platform/core/HeapTuning.h"
#include "service/Storage.h"

namespace {

// Written by the signal handler and read by the loop in main, hence an atomic. The loop looks at
// it only between jobs, so a signal never cuts a replay short. One that arrives during the poll
// wait takes effect when that wait ends.
std::atomic<bool> stopRequested{false};

const char* kUsage =
    "Usage: tarnhold-verify [options]\n"
    "Replays the records of posted games queued in the service's database and marks\n"
    "each game verified (its board entry shows) or refused (never shown). It takes\n"
    "only records of its own build version and game data (see --version); run one\n"
    "verifier of each version a deployment keeps.\n"
    "\n"
    "  --db URL             the service's database, as tarnhold-service --db\n"
    "  --data DIR           the game data to replay with (default: the build's own)\n"
    "  --scratch DIR        a folder of this verifier's own for its replays (default: a\n"
    "                       new one under the system's temporary folder, removed at exit)\n"
    "  --min-priority N     1: only games that would enter a level's top 100; 0 (default):\n"
    "                       every game, those first\n"
    "  --lease SECONDS      how long a claimed job stays this verifier's (default 300); a\n"
    "                       verifier that dies returns its job to the queue after it\n"
    "  --wall SECONDS       a replay running longer is refused (default 120; below --lease)\n"
    "  --max-attempts N     a job whose replays were started more than N times without\n"
    "                       finishing is refused unreplayed (default 3)\n"
    "  --poll MS            wait between looks at an empty queue (default 1000)\n"
    "  --once               verify at most one job, then stop (exit 3: none was free)\n"
    "  --drain              stop once no job of this version is queued (also none held by\n"
    "                       another verifier); without it the verifier runs until SIGTERM\n"
    "  --version            print the version and data fingerprint records must name\n"
    "  --help               this text\n"
    "\n"
    "SIGTERM or SIGINT stops it after the job in hand.\n";

std::optional<int> whole(const std::string& s, int lo, int hi) {
    // Digits only, so signs, spaces and decimals are refused. The limit of nine digits keeps
    // std::stoi from throwing: 999999999 still fits an int, while ten digits might not.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int v = std::stoi(s);
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

void logLine(const std::string& line) { std::fprintf(stderr, "tarnhold-verify: %s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    th::tuneHeap();
    th::service::StorageOptions storageOptions;
    storageOptions.connections = 2;
    th::verify::QueueOptions queue;
    th::verify::ReplayLimits limits;
    std::string dataDir, scratchDir;
    int pollMillis = 1000;
    bool once = false, drain = false, version = false, stopAfterClaim = false;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Returns 2, the exit code for bad usage, so callers can print and leave main with one
        // "return fail(...)".
        auto fail = [&](const std::string& why) {
            std::fprintf(stderr, "tarnhold-verify: %s\n", why.c_str());
            return 2;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The plain flags come before the check for a following value, since they take none and
        // may stand last. The nested conditional picks one of four bools as an lvalue and sets it.
        if (a == "--once" || a == "--drain" || a == "--version" || a == "--stop-after-claim") {
            (a == "--once" ? once : a == "--drain" ? drain : a == "--version" ? version : stopAfterClaim) = true;
            continue;
        }
        // Everything from here on takes a value. The rfind call with position 0 is a "starts with"
        // test, which picks the message.
        if (i + 1 >= args.size()) return fail(a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a);
        // Steps over the value, so the loop's own increment lands on the next option.
        const std::string& v = args[++i];
        // Writes to its target only when the value parses and lies in range.
        auto number = [&](int lo, int hi, int& into) {
            auto n = whole(v, lo, hi);
            if (n) into = *n;
            return n.has_value();
        };
        int seconds = 0;
        if (a == "--db") {
            storageOptions.url = v;
        } else if (a == "--data") {
            dataDir = v;
        } else if (a == "--scratch") {
            scratchDir = v;
        } else if (a == "--min-priority") {
            if (!number(0, 1, queue.minPriority)) return fail("--min-priority is 0 or 1");
        } else if (a == "--lease") {
            if (!number(1, 86400, seconds)) return fail("--lease needs whole seconds from 1 to 86400");
            // The upper bound of 86400 seconds gives 86,400,000, which fits an int.
            queue.leaseMillis = seconds * 1000;
        } else if (a == "--wall") {
            if (!number(1, 86400, seconds)) return fail("--wall needs whole seconds from 1 to 86400");
            limits.wallSeconds = seconds;
        } else if (a == "--max-attempts") {
            if (!number(1, 1000, queue.maxAttempts)) return fail("--max-attempts needs a whole number from 1 to 1000");
        } else if (a == "--poll") {
            if (!number(10, 600000, pollMillis)) return fail("--poll needs milliseconds from 10 to 600000");
        } else {
            return fail("unknown option " + a + " (see --help)");
        }
    }
    // A claim must outlast the replay it covers, or a second verifier could
    // take the job while the first still works on it.
    if (limits.wallSeconds + 1 > queue.leaseMillis / 1000.0) {
        // The lease must exceed the wall limit by at least one second: with --wall 120, a lease of
        // 121 passes and 120 is refused. This is checked after all options are read, so their
        // order on the command line does not matter.
        std::fprintf(stderr, "tarnhold-verify: --lease must be longer than --wall\n");
        return 2;
    }

    bool ownScratch = false;
    if (scratchDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnhold-verify-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's writable
        // buffer. Afterwards the pattern holds the real folder name.
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "tarnhold-verify: cannot make a scratch folder\n");
            return 1;
        }
        scratchDir = pattern;
        // Remembers that the folder was made here. A folder named with --scratch belongs to the
        // caller and is not deleted.
        ownScratch = true;
    }
    // Built before --version is answered, because the data fingerprint comes from the verifier
    // object and not from a static call like the version.
    th::verify::Verifier verifier(scratchDir, dataDir, limits);
    if (version) {
        std::printf("tarnhold-verify %s\ndata: %s\n", th::verify::Verifier::version().c_str(), verifier.data().c_str());
        if (ownScratch) std::filesystem::remove_all(scratchDir);
        return 0;
    }

    // Zeroed, so no flags are set and no further signals are masked. The handler captures nothing,
    // which is what lets the lambda convert to a plain function pointer, and it does no more than
    // set the atomic flag.
    struct sigaction stop {};
    stop.sa_handler = [](int) { stopRequested = true; };
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    std::string error;
    auto storage = th::service::openStorage(storageOptions, &error);
    if (!storage) {
        std::fprintf(stderr, "tarnhold-verify: %s\n", error.c_str());
        return 1;
    }
    logLine("version " + th::verify::Verifier::version() + ", data " + verifier.data() + ", taking games of priority " +
            std::to_string(queue.minPriority) + " and above");
    int exitCode = 0;
    // Handed to verifyNext to report a claimed job. SIGSTOP cannot be caught, so the handlers
    // above do not interfere, and the process stays stopped until it is continued or killed.
    auto claimed = [&](const th::service::VerifyJob& job) {
        logLine("claimed game " + std::to_string(job.gameId));
        // For tests: hold the claim, stopped, so that it can be killed mid-job.
        if (stopAfterClaim) raise(SIGSTOP);
    };
    while (!stopRequested) {
        std::string line;
        const auto outcome = th::verify::verifyNext(*storage, verifier, queue, &line, claimed);
        if (!line.empty()) logLine(line);
        // Both outcomes share the idle path: stop if asked to, otherwise wait and look again. Any
        // other outcome goes straight round the loop, so a filled queue is worked through without
        // pauses.
        if (outcome == th::verify::JobOutcome::Empty || outcome == th::verify::JobOutcome::Failed) {
            if (once) {
                // Separate exit codes let a calling script tell an empty queue (3) from a failure
                // (1).
                exitCode = outcome == th::verify::JobOutcome::Empty ? 3 : 1;
                break;
            }
            if (drain) {
                // Stops only on a known count of zero. A count that could not be had is not taken
                // as empty, and the loop keeps polling. After a Failed outcome jobs may well
                // remain, so the outcome alone does not decide.
                auto left = storage->queuedJobs(th::verify::Verifier::version(), verifier.data());
                if (left && *left == 0) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMillis));
            continue;
        }
        if (once) break;
    }
    storage.reset();
    if (ownScratch) std::filesystem::remove_all(scratchDir);
    return exitCode;
}
