// Options of the game program and the loop that runs it.
//
// Engine options are built in (see usage()); game code adds its own with
// registerOption from a static initialiser and reads them back with
// RunOptions::extra.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace th {

class Engine;
struct InputFrame;

struct RunOptions {
    int scene = 0;                             // build index to start at
    bool headless = false;                     // no window, no sound device
    std::int64_t frames = -1;                  // quit after this many frames (-1: run until quit)
    std::optional<double> fixedDt;             // constant real delta per frame instead of the wall clock
    double paceFps = 0;                        // at most this many frames a second of wall time (0: no limit)
    std::uint64_t seed = 0;                    // random seed (0: default seed)
    std::string dataDir;                       // replaces the source data folder
    std::string saveDir;                       // persistent data folder
    std::string recordFile;                    // write input and deltas of every frame here
    std::string replayFile;                    // read input and deltas of every frame from here
    std::vector<std::string> settings;         // --set key=value, in order
    std::map<std::string, std::string> extra;  // game options: name -> value ("" when given without one)
    bool help = false;
};

struct OptionSpec {
    std::string name;  // "--autoplay"
    std::string arg;   // "[=SKILL]" or " FILE" or ""
    std::string help;
    bool takesValue = false;     // the next word is its value ("--events FILE")
    bool optionalValue = false;  // "--autoplay" or "--autoplay=0.7"
    int values = 1;  // words a takesValue option takes, joined by spaces in extra ("--capture-every N DIR": 2)
    std::function<std::string(const std::string&)> check = nullptr;  // message for a bad value, "" when it is fine
    std::string needs = "";  // another option this one only works with ("--autoplay")
};

/// Adds a game option; call from a static initialiser.
bool registerOption(OptionSpec spec);

/// Parses argv. Returns nullopt and fills `error` for a bad command line.
std::optional<RunOptions> parseCommandLine(const std::vector<std::string>& args, std::string& error);
std::string usage();

/// Hooks game code can set to take part in the run (autoplay, event logs).
struct RunHooks {
    std::function<void(Engine&, const RunOptions&)> started;  // after the first scene is loaded
    std::function<void(Engine&, InputFrame&)> beforeFrame;    // may add synthetic input
    std::function<bool(Engine&)> finished;                    // true ends the run
    std::function<void(Engine&)> afterFrame;
    // The frame about to run, with the input and real delta it gets (live or
    // replayed): what an input recording keeps of it.
    std::function<void(Engine&, const InputFrame&, double)> frameInput;
};
RunHooks& runHooks();

/// One run of the game, a frame at a time, for hosts that own the loop (the
/// browser calls back once per display frame); runGame drives it natively.
class GameRun {
public:
    explicit GameRun(const RunOptions& options);
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    /// Sets up folders, settings, the engine and the first scene; false
    /// (with exitCode() set) when the run cannot start.
    bool start();
    /// Runs one frame (input from the window or the replay, real time from
    /// the wall clock unless fixed); false once the run is over: quit, the
    /// frame limit, the end of a replay or a finished hook.
    bool step();
    bool over() const;
    int exitCode() const;
    /// Whether the host should hold the loop to about 60 frames a second.
    bool paced() const;
    Engine* engine();

private:
    bool fail(int code);
    bool finish();  // the run ended normally: the recording is closed, the exit code taken
    struct State;
    std::unique_ptr<State> s_;
};

/// Sets up folders, settings and the engine, then runs frames until quit,
/// the frame limit, the end of a replay or a finished hook. Returns the exit
/// code: 0, or 1 after a clear message when the run could not start or
/// failed (Engine::failRun, an input recording that could not be written).
/// A replay runs the hooks' beforeFrame too (so captures and watchers see
/// every frame), but the frames get the recorded input.
int runGame(const RunOptions& options);

/// The wall clock reaches a frame in whole steps of 1 / this many seconds
/// (what is left over goes to the next frame, so nothing is lost): recorded
/// deltas are short numbers, which keeps input recordings small.
inline constexpr std::int64_t kRealDeltaStepsPerSecond = 2000;

/// The version of the input-recording format (the header's "tarnhold-record").
int inputRecordVersion();
/// One frame of an input recording, as a line without its newline:
/// {"dt":...,"input":{...}}.
std::string inputRecordFrameLine(const InputFrame& input, double dt);
/// Reads the header line of an input recording from `file` (for messages)
/// into `run`: the seed and scene a replay repeats. False with `error` when
/// it is not a recording this game reads.
bool readReplayHeader(const std::string& file, const std::string& line, RunOptions& run, std::string& error);
/// Reads one frame line of an input recording: its real delta (seconds, 0
/// or more, finite) and its input. False with `problem` saying what is
/// wrong (nested too deep, not a JSON object, no such delta, an input that
/// is not a frame's); the depth is checked before the line is parsed.
bool readReplayFrame(const std::string& line, double& dt, InputFrame& input, std::string& problem);

/// A hash of every registered field of every object: equal hashes after the
/// same frames mean the same game state.
std::uint64_t worldStateHash(Engine& engine);

}  // namespace th
