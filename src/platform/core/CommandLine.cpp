/*
 * Turns command-line words into a set of checked run options and plays one game run from them. A
 * run is started, stepped a frame at a time until a step returns false, and leaves an exit code;
 * start must succeed before the first step. Each frame's input and time step come either from the
 * backend and a clock or from a recording, and pass through the recorder and the hooks to the
 * engine. Options registered by game code and the run hooks live in process-wide storage, so they
 * must be filled in before parsing and starting. Recording and replaying share one line format: a
 * header line, then one JSON object per frame.
 */
#include "platform/core/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/FramePacer.h"
#include "platform/core/HeapTuning.h"
#include "platform/core/JsonBounds.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Settings.h"
#include "platform/resources/Resources.h"
#include "platform/save/SaveFile.h"

namespace th {
namespace {

// The list is a function-local static, so a registration made while other files' globals are being
// initialised still finds it constructed, whatever order those files come in.
std::vector<OptionSpec>& gameOptions() {
    static std::vector<OptionSpec> o;
    return o;
}

// A finite number, the whole word.
bool parseNumber(const std::string& s, double& out) {
    // strtod sets errno on failure but does not clear it on success, so an ERANGE left by earlier
    // code would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // "0.5x" is refused because end stops at the x. An empty string needs its own test: strtod
    // then leaves end at the start, which is already the closing zero byte. "inf" and "nan" parse,
    // and fall to isfinite.
    return !s.empty() && end && *end == '\0' && errno != ERANGE && std::isfinite(out);
}

// A whole number from 0 to `max`, the whole word, digits only.
bool parseCount(const std::string& s, std::uint64_t max, std::uint64_t& out) {
    // The digits test must come before strtoull, which skips blanks and accepts a sign: "-1" would
    // wrap round to the largest value. Twenty characters is the length of UINT64_MAX, so longer
    // words are refused even when they are only leading zeros.
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 10);
    // A 20-digit word can still be too large: 99999999999999999999 passes the length test and is
    // caught here by ERANGE. The caller's own limit is checked last.
    return end && *end == '\0' && errno != ERANGE && out <= max;
}

// Largest recording/replay line read; a frame's input is far smaller.
constexpr std::size_t kMaxReplayLine = 1 << 20;

// End means that no byte was left, while an empty line in the middle of a file is a Line with
// empty text.
enum class LineRead { Line, End, TooLong };

// The next line of `in` without its newline, read a byte at a time up to
// `cap` bytes: a line longer than that (a damaged or hostile file, a
// device) is refused after `cap` bytes instead of being read whole.
LineRead readCappedLine(std::istream& in, std::string& line, std::size_t cap) {
    line.clear();
    // Reading from the buffer directly leaves the stream's eof and fail flags alone, so callers
    // must go by the LineRead result and not test the stream afterwards.
    std::streambuf* buf = in.rdbuf();
    if (!buf) return LineRead::End;
    for (;;) {
        const int c = buf->sbumpc();
        // A last line without a newline still counts as a Line; the call after it finds nothing
        // and returns End.
        if (c == std::char_traits<char>::eof()) return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n') return LineRead::Line;
        // The test comes after the newline test, so a line of exactly `cap` bytes is accepted and
        // the byte after that makes it TooLong.
        if (line.size() >= cap) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

// Written into the header of each recording and compared for equality on replay. Raise it when the
// line format changes in a way that older recordings do not fit.
constexpr int kRecordVersion = 1;

// Set by the SIGTERM/SIGINT handler of a headless run; the loop ends the
// run at the next frame, as a quit would.
volatile std::sig_atomic_t stopSignal = 0;

// Does no more than store the number, because a signal handler may interrupt any code, and logging
// or closing files from here could deadlock or corrupt state. GameRun::step does the rest.
void noteStopSignal(int signal) { stopSignal = signal; }

}  // namespace

int inputRecordVersion() { return kRecordVersion; }

// The counterpart of readReplayFrame. dump() without an indent writes no line breaks and escapes
// those inside strings, which keeps the rule of one frame per line.
std::string inputRecordFrameLine(const InputFrame& input, double dt) {
    return nlohmann::json{{"dt", dt}, {"input", toJson(input)}}.dump();
}

// The returned true lets a namespace-scope variable call this from its initialiser. Registration
// order is the order in the help text and in matching; of two specs with the same name the parser
// takes the first.
bool registerOption(OptionSpec spec) {
    gameOptions().push_back(std::move(spec));
    return true;
}

// One mutable set for the whole process. A hook left empty is skipped, and `started` is looked up
// only once, in GameRun::start, so it has to be set before that.
RunHooks& runHooks() {
    static RunHooks h;
    return h;
}

// The built-in options are plain text here: a new one needs a line here as well as a branch in
// parseCommandLine. Registered options and settings are listed from their own tables.
std::string usage() {
    std::string u =
        "usage: tarnhold [options]\n"
        "\n"
        "  --help                 show this help and exit\n"
        "  --scene N              start at the scene with build index N (default 0)\n"
        "  --headless             no window and no sound device (draws offscreen)\n"
        "  --frames N             quit after N frames\n"
        "  --fixed-dt S           feed S seconds of real time per frame instead of the wall\n"
        "                         clock: runs as fast as it can, deterministic with --seed\n"
        "  --pace FPS             sleep between frames so that at most FPS come a second (a\n"
        "                         display's rate for a headless or --fixed-dt run: measures\n"
        "                         what a frame costs when frames do not follow each other)\n"
        "  --seed N               random seed (default: a fixed seed)\n"
        "  --data DIR             read scenes and data from DIR instead of the built-in folder\n"
        "  --save-dir DIR         persistent data folder for save files (default\n"
        "                         $XDG_DATA_HOME/tarnhold or ~/.local/share/tarnhold)\n"
        "  --record-input FILE    record the input and real delta of every frame to FILE\n"
        "  --replay FILE          replay a recording: reproduces the recorded run exactly\n"
        "  --set KEY=VALUE        override a setting (see settings.json in\n"
        "                         $XDG_CONFIG_HOME/tarnhold or ~/.config/tarnhold)\n";
    for (const auto& o : gameOptions()) {
        std::string left = "  " + o.name + o.arg;
        // Help text begins at column 25. A left side of 9 characters gets 16 spaces; one of 25 or
        // more keeps its own line and the help goes on the next. `arg` is joined to the name as it
        // is, so it brings its own leading space.
        if (left.size() < 25) left.resize(25, ' ');
        else left += "\n" + std::string(25, ' ');
        u += left + o.help + "\n";
    }
    u += "\nsettings: ";
    bool first = true;
    for (const auto& [k, v] : Settings::defaults()) {
        u += (first ? "" : ", ") + k + " (default \"" + v + "\")";
        first = false;
    }
    u += "\n";
    return u;
}

// The loop starts at index 0, so `args` must not include the program name. Parsing stops at the
// first problem with `error` set. A repeated option overwrites its earlier value, except --set,
// which collects them all.
std::optional<RunOptions> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
    RunOptions o;
    auto need = [&](std::size_t& i, const std::string& name) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        // Moves the caller's index onto the value, so that the loop's own increment goes on to the
        // next option.
        return args[++i];
    };
    // A number above 0 and at most `max`; false with `error` naming `what` it must be.
    auto needAbove0 = [&](std::size_t& i, const std::string& name, double max, const char* what, double& out) {
        auto v = need(i, name);
        if (!v) return false;
        if (!parseNumber(*v, out) || out <= 0 || out > max) {
            error = name + " needs " + what + ", not \"" + *v + "\"";
            return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::uint64_t n = 0;
        double d = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene" || a == "--frames" || a == "--seed") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            // Each limit is the largest value of the field the number ends up in, which is what
            // makes the narrowing casts below lossless.
            const std::uint64_t max = a == "--scene"    ? static_cast<std::uint64_t>(INT_MAX)
                                      : a == "--frames" ? static_cast<std::uint64_t>(INT64_MAX)
                                                        : UINT64_MAX;
            if (!parseCount(*v, max, n)) {
                error = a + " needs a whole number from 0 to " + std::to_string(max) + ", not \"" + *v + "\"";
                return std::nullopt;
            }
            if (a == "--scene") o.scene = static_cast<int>(n);
            if (a == "--frames") o.frames = static_cast<std::int64_t>(n);
            if (a == "--seed") o.seed = n;
        } else if (a == "--fixed-dt") {
            if (!needAbove0(i, a, 10, "seconds above 0 (e.g. 0.016)", d)) return std::nullopt;
            o.fixedDt = d;
        } else if (a == "--pace") {
            if (!needAbove0(i, a, 1000, "frames a second above 0 and at most 1000 (e.g. 60)", d)) return std::nullopt;
            o.paceFps = d;
        } else if (a == "--data" || a == "--save-dir" || a == "--record-input" || a == "--replay" || a == "--set") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            if (a == "--data") o.dataDir = *v;
            if (a == "--save-dir") o.saveDir = *v;
            if (a == "--record-input") o.recordFile = *v;
            if (a == "--replay") o.replayFile = *v;
            if (a == "--set") {
                const auto eq = v->find('=');
                // Splits at the first "=", so "a=b=c" is key "a" with value "b=c". "=x" has no key
                // and is refused here; an empty value is left to Settings::check.
                if (eq == std::string::npos || eq == 0) {
                    error = "--set needs KEY=VALUE, not \"" + *v + "\"";
                    return std::nullopt;
                }
                // Checked now so that a bad setting is reported as a command-line error. It is
                // applied later, by GameRun::start, once the settings have been loaded.
                if (std::string problem = Settings::check(v->substr(0, eq), v->substr(eq + 1)); !problem.empty()) {
                    error = "--set: " + problem;
                    return std::nullopt;
                }
                o.settings.push_back(*v);
            }
        } else {
            // Registered options are tried only after the built-in names, so one that reuses a
            // built-in name is never reached.
            bool known = false;
            for (const auto& spec : gameOptions()) {
                if (a == spec.name) {
                    known = true;
                    std::string value;
                    // A spec that takes a value but gives a count of 0 still takes one. Several
                    // words are joined with single spaces: with three values, the words 1 2 3
                    // become "1 2 3". Without a value the entry is an empty string, and its
                    // presence is the signal.
                    for (int k = 0; spec.takesValue && k < std::max(spec.values, 1); ++k) {
                        auto v = need(i, a);
                        if (!v) return std::nullopt;
                        value += (k ? " " : "") + *v;
                    }
                    o.extra[spec.name] = value;
                } else if (spec.optionalValue && a.rfind(spec.name + "=", 0) == 0) {
                    // An optional value is accepted only after "=", since a separate word could
                    // not be told from the next option. "--x=5" stores "5" under "--x". rfind with
                    // position 0 tests the start of the word only.
                    known = true;
                    o.extra[spec.name] = a.substr(spec.name.size() + 1);
                }
                if (known && spec.check) {
                    std::string problem = spec.check(o.extra[spec.name]);
                    if (!problem.empty()) {
                        error = spec.name + ": " + problem;
                        return std::nullopt;
                    }
                }
                if (known) break;
            }
            if (!known) {
                error = "unknown option \"" + a + "\" (see --help)";
                return std::nullopt;
            }
        }
    }
    if (!o.recordFile.empty() && !o.replayFile.empty()) {
        error = "--record-input and --replay cannot be used together";
        return std::nullopt;
    }
    // Runs after the whole line is parsed, so the two options may come in either order. `needs`
    // must name another registered option, because built-in ones are not stored in `extra`.
    for (const auto& spec : gameOptions()) {
        if (!spec.needs.empty() && o.extra.count(spec.name) && !o.extra.count(spec.needs)) {
            error = spec.name + " only works with " + spec.needs;
            return std::nullopt;
        }
    }
    return o;
}

std::uint64_t worldStateHash(Engine& engine) {
    // FNV-1a over the dump of every root, in creation order.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& s) {
        // unsigned char keeps bytes above 127 from being sign-extended, which would give different
        // hashes on platforms where char is signed and where it is not. The multiplication wraps
        // modulo 2^64, as unsigned arithmetic is defined to.
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    for (const auto& o : engine.world().objects()) {
        if (o && !o->parent()) mix(dumpObject(*o).dump());
    }
    // Makes two identical worlds reached at different frames hash differently.
    mix(std::to_string(engine.clock().frameNumber()));
    return h;
}

// Checks every field before changing anything: on false neither `run` nor the window settings have
// been touched. On success it does change the window settings, so it has to run before the
// engine's configuration is read from them.
bool readReplayHeader(const std::string& file, const std::string& line, RunOptions& run, std::string& error) {
    if (std::string deep = jsonDepthProblem(line); !deep.empty()) {
        error = file + " is not a Tarnhold input recording (its first line is " + deep + ")";
        return false;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // catches.
    auto h = nlohmann::json::parse(line, nullptr, false);
    if (h.is_discarded() || !h.is_object() || !h.contains("tarnhold-record")) {
        error = file + " is not a Tarnhold input recording";
        return false;
    }
    const auto& version = h["tarnhold-record"];
    if (!version.is_number_integer()) {
        error = file + ": \"tarnhold-record\" must be the recording version, a whole number (this game reads " +
                std::to_string(kRecordVersion) + "), not " + version.dump();
        return false;
    }
    if (version.get<std::int64_t>() != kRecordVersion) {
        error = file + ": recording version " + version.dump() + " is not the version this game reads (" +
                std::to_string(kRecordVersion) + ")";
        return false;
    }
    const auto seed = h.find("seed");
    if (seed != h.end() && !seed->is_number_unsigned()) {
        error = file + ": \"seed\" must be a whole number from 0 to " + std::to_string(UINT64_MAX) + ", not " +
                seed->dump();
        return false;
    }
    const auto scene = h.find("scene");
    // Compared as 64-bit before the cast to int: 2147483648 would otherwise turn into a negative
    // scene index. The unsigned test already refuses -1, 1.5 and strings.
    if (scene != h.end() && (!scene->is_number_unsigned() || scene->get<std::uint64_t>() > INT_MAX)) {
        error = file + ": \"scene\" must be a build index, not " + scene->dump();
        return false;
    }
    // Taps are screen pixels: a record that names its screen is replayed on
    // a screen of that size, or the taps would land elsewhere.
    const auto screen = h.find("screen");
    if (screen != h.end()) {
        const bool pair = screen->is_array() && screen->size() == 2 && (*screen)[0].is_number_unsigned() &&
                          (*screen)[1].is_number_unsigned();
        // The settings hold text, so the numbers are passed as their JSON text: [1280, 720]
        // becomes "1280" and "720".
        if (!pair || !Settings::check("window.width", (*screen)[0].dump()).empty() ||
            !Settings::check("window.height", (*screen)[1].dump()).empty()) {
            error = file + ": \"screen\" must be [width, height] in pixels from 16 to 4096, not " + screen->dump();
            return false;
        }
        Settings::set("window.width", (*screen)[0].dump());
        Settings::set("window.height", (*screen)[1].dump());
    }
    // A replay repeats the recorded run: same seed, scene and clock.
    run.seed = seed != h.end() ? seed->get<std::uint64_t>() : 0;
    // A field missing from the header means 0, not the value given on the command line.
    run.scene = scene != h.end() ? static_cast<int>(scene->get<std::uint64_t>()) : 0;
    return true;
}

// Each failing path leaves text in `problem` and success leaves it empty, so the caller may go by
// `problem` alone, as GameRun::step does.
bool readReplayFrame(const std::string& line, double& dt, InputFrame& input, std::string& problem) {
    // Depth first: the tree's copies and its destruction recurse once per level.
    if (problem = jsonDepthProblem(line); !problem.empty()) return false;
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = "not a JSON object";
        return false;
    }
    const auto d = j.find("dt");
    if (d == j.end() || !d->is_number() || !std::isfinite(d->get<double>()) || d->get<double>() < 0) {
        problem = "\"dt\" must be seconds, 0 or more";
        return false;
    }
    const auto in = j.find("input");
    if (!fromJson(in != j.end() ? *in : nlohmann::json::object(), input)) {
        problem = "\"input\" is not a frame's input";
        return false;
    }
    // Stored last, so `dt` keeps its old value when the line is refused.
    dt = d->get<double>();
    return true;
}

namespace {

// Writes the input recording a line at a time; a line that cannot be
// written ends the run instead of leaving a recording with frames missing.
class RecordWriter {
public:
    bool open(const std::string& path) {
        path_ = path;
        file_ = std::fopen(path.c_str(), "w");
        if (!file_) logError("cannot write the input recording " + path + ": " + std::strerror(errno));
        return file_ != nullptr;
    }
    bool isOpen() const { return file_ != nullptr; }
    bool line(const std::string& text) {
        if (!file_) return false;
        // Flushing after each line means a run that dies keeps all frames written so far, and a
        // full disk shows up at the frame it hits instead of staying hidden in the buffer.
        if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF || std::fflush(file_) != 0) {
            logError("cannot write the input recording " + path_ + ": " + std::strerror(errno) + "; it is incomplete");
            close();
            return false;
        }
        return true;
    }
    // True when nothing is open, so a run without a recording finishes without error. The pointer
    // is cleared even when fclose fails, since the FILE may not be used again; closing can fail
    // because it writes what is still buffered.
    bool close() {
        if (!file_) return true;
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok) logError("cannot write the input recording " + path_ + ": " + std::strerror(errno));
        return ok;
    }
    ~RecordWriter() { close(); }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace

// Members are destroyed in reverse order, so the engine goes first and the save folder's lock
// object outlives whatever the engine does while shutting down.
struct GameRun::State {
    RunOptions run;
    FolderLock saveLock;
    std::ifstream replay;
    RecordWriter record;
    std::unique_ptr<Engine> engine;
    std::int64_t frame = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    int exitCode = 0;
    bool over = false;
};

// Keeps its own copy of the options, because a replay header replaces the seed and scene in it.
GameRun::GameRun(const RunOptions& options) : s_(std::make_unique<State>()) { s_->run = options; }
GameRun::~GameRun() = default;

Engine* GameRun::engine() { return s_->engine.get(); }
int GameRun::exitCode() const { return s_->exitCode; }
bool GameRun::over() const { return s_->over; }
// True only for a windowed run on real time; the other kinds are meant to go as fast as they can
// unless --pace slows them.
bool GameRun::paced() const { return !s_->run.fixedDt && !s_->replay.is_open() && !s_->run.headless; }

// Returns false so that start() and step() can report and end the run in one statement.
bool GameRun::fail(int code) {
    s_->exitCode = code;
    s_->over = true;
    return false;
}

// A recording that could not be completed outranks the engine's exit code, so a script does not
// take a damaged recording for a good run.
bool GameRun::finish() {
    s_->over = true;
    if (!s_->record.close()) s_->exitCode = 1;
    else if (s_->engine) s_->exitCode = s_->engine->exitCode();
    return false;
}

// The order matters: settings and folders first, then the lock on the chosen save folder, then the
// replay header, which may change seed, scene and window size, and only then the engine that is
// built from them.
bool GameRun::start() {
    RunOptions& run = s_->run;
    Settings::load();
    for (const auto& s : run.settings) {
        if (!Settings::set(s)) return fail(1);
    }
    if (!run.dataDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(run.dataDir, ec)) {
            logError("--data " + run.dataDir + ": no such folder");
            return fail(1);
        }
        setDataSearchPath({run.dataDir, generatedDataPath()});
    }
    if (!run.saveDir.empty()) setPersistentDataPath(run.saveDir);

    // One running game per save folder: a second one would overwrite the
    // first one's progress with what it read at its own start. A folder
    // that cannot be locked is refused too, since nothing would then stop
    // a second copy.
    std::string lockMessage;
    // Must follow setPersistentDataPath, so that the folder actually used is the one locked; games
    // with different --save-dir folders can then run side by side.
    if (s_->saveLock.acquire(persistentDataPath(), lockMessage) != FolderLock::Result::Held) {
        logError(lockMessage);
        return fail(1);
    }

    if (!run.replayFile.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(run.replayFile, ec)) {
            logError("replay: " + run.replayFile + " is not a readable file");
            return fail(1);
        }
        s_->replay.open(run.replayFile, std::ios::binary);
        std::string header, error;
        const LineRead got = s_->replay ? readCappedLine(s_->replay, header, kMaxReplayLine) : LineRead::End;
        if (got == LineRead::TooLong) {
            logError("replay: " + run.replayFile +
                     " is not a Tarnhold input recording (its first line is longer than " +
                     std::to_string(kMaxReplayLine) + " bytes)");
            return fail(1);
        }
        if (got == LineRead::End) {
            logError("replay: cannot read " + run.replayFile + " (empty, or not readable)");
            return fail(1);
        }
        if (!readReplayHeader(run.replayFile, header, run, error)) {
            logError("replay: " + error);
            return fail(1);
        }
    }

    // The first scene's pictures and sounds are decoded on worker threads
    // from here on, while the window and its graphics driver start; later
    // scenes' are read ahead when a fade-out announces them. (A broken
    // build list is reported by the engine's load below.)
    std::vector<std::string> buildList;
    std::string listError;
    if (run.scene >= 0 && World::readBuildList(buildList, listError) && run.scene < static_cast<int>(buildList.size()))
        Resources::readAhead(buildList[static_cast<std::size_t>(run.scene)], false);

    EngineConfig cfg;
    cfg.headless = run.headless;
    cfg.seed = run.seed;
    // Read after the loaded settings, --set and the replay header have been applied in that order,
    // so a recording's screen size wins over --set.
    cfg.screenWidth = Settings::getInt("window.width");
    cfg.screenHeight = Settings::getInt("window.height");
    cfg.fullscreen = Settings::getBool("window.fullscreen");
    s_->engine = std::make_unique<Engine>(cfg);
    Engine& engine = *s_->engine;
    if (!engine.world().loadBuildList()) return fail(1);
    const int scenes = static_cast<int>(engine.world().buildList().size());
    if (run.scene >= scenes) {
        const std::string list =
            Settings::get("scenes.buildList").empty() ? "scenes/build.json" : Settings::get("scenes.buildList");
        logError("cannot start: there is no scene " + std::to_string(run.scene) + "; " + list + " lists scenes 0 to " +
                 std::to_string(scenes - 1));
        return fail(1);
    }
    if (!engine.world().loadSceneNow(run.scene)) {
        logError("cannot start: scene " + std::to_string(run.scene) + " did not load");
        return fail(1);
    }

    // Opening empties an existing file, so it waits until the scene has loaded: a start that fails
    // earlier leaves an old recording intact.
    if (!run.recordFile.empty()) {
        if (!s_->record.open(run.recordFile)) return fail(1);
        if (!s_->record.line(
                nlohmann::json{{"tarnhold-record", kRecordVersion}, {"seed", run.seed}, {"scene", run.scene}}.dump()))
            return fail(1);
    }

    RunHooks& hooks = runHooks();
    if (hooks.started) hooks.started(engine, run);
    // Restarts the frame clock so that the time spent loading is not counted in the first frame's
    // delta.
    s_->last = std::chrono::steady_clock::now();
    return true;
}

// Plays one frame and returns true while the run goes on. The first false is final: `over` is then
// set, and further calls do nothing.
bool GameRun::step() {
    if (s_->over || !s_->engine) return false;
    RunOptions& run = s_->run;
    Engine& engine = *s_->engine;
    RunHooks& hooks = runHooks();
    // Tested before the frame, so --frames 3 plays frames 0, 1 and 2, and --frames 0 plays none. A
    // negative count means no limit.
    if (run.frames >= 0 && s_->frame >= run.frames) return finish();
    if (const int signal = stopSignal; signal != 0) {
        logWarning(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + " after " +
                   std::to_string(s_->frame) + " frames; the run ends as after a quit");
        // finish() sets the exit code itself, so the signal's code has to be stored after it: 143
        // for SIGTERM (15), 130 for SIGINT (2).
        finish();
        s_->exitCode = 128 + signal;  // what a shell reports for a run a signal ended
        return false;
    }
    InputFrame input;
    double dt = 0;
    if (s_->replay.is_open()) {
        std::string line, problem;
        const LineRead got = readCappedLine(s_->replay, line, kMaxReplayLine);
        if (got == LineRead::End) return finish();  // the recording is over
        if (got == LineRead::TooLong) problem = "longer than " + std::to_string(kMaxReplayLine) + " bytes";
        else readReplayFrame(line, dt, input, problem);
        if (!problem.empty()) {
            logError("replay: malformed frame " + std::to_string(s_->frame + 1) + " in " + run.replayFile + " (" +
                     problem + ")");
            return fail(1);
        }
        // The hooks see the frame (captures, watchers); what they would
        // add to the input is not played: the recording is.
        InputFrame ignored = input;
        if (hooks.beforeFrame) hooks.beforeFrame(engine, ignored);
    } else {
        engine.pollInput(input);
        // Runs before the line is recorded, so input added by the hook is part of the recording
        // and comes back on replay.
        if (hooks.beforeFrame) hooks.beforeFrame(engine, input);
        if (run.fixedDt) {
            dt = *run.fixedDt;
        } else {
            constexpr std::int64_t kStepNs = 1'000'000'000 / kRealDeltaStepsPerSecond;
            const auto now = std::chrono::steady_clock::now();
            const std::int64_t steps =
                std::chrono::duration_cast<std::chrono::nanoseconds>(now - s_->last).count() / kStepNs;
            // The delta is rounded down to whole steps and `last` moves by just those steps, so
            // the rest carries over to the next frame. If there were 1000 steps a second, 16.7 ms
            // would give 0.016 and leave 0.7 ms for later.
            dt = static_cast<double>(steps) / static_cast<double>(kRealDeltaStepsPerSecond);
            s_->last += std::chrono::nanoseconds(steps * kStepNs);
        }
    }
    // Written before the frame runs, with exactly the input and delta the engine is about to get,
    // so a frame that crashes the game is in the recording too.
    if (s_->record.isOpen() && !s_->record.line(inputRecordFrameLine(input, dt))) return fail(1);
    if (hooks.frameInput) hooks.frameInput(engine, input, dt);
    engine.runFrame(input, dt);
    ++s_->frame;
    if (hooks.afterFrame) hooks.afterFrame(engine);
    // Tested after the frame, so the frame in which the player quits is played in full and is the
    // last one recorded.
    if (engine.quitRequested() || (hooks.finished && hooks.finished(engine))) return finish();
    return true;
}

int runGame(const RunOptions& options) {
    tuneHeap();  // for hosts whose main has not (a no-op when it has)
    // A window gets a quit event for these from its backend; a headless run
    // (a server, a script's child) would otherwise die mid-frame, its
    // recording and event log cut short.
    struct StopHandlers {
        bool installed = false;
        struct sigaction term {
        }, interrupt{};
        explicit StopHandlers(bool install) : installed(install) {
            if (!installed) return;
            // Clears a signal left from an earlier run in the same process, which would end this
            // one at its first step. It comes before the handlers are installed, so a signal that
            // arrives after that is not lost.
            stopSignal = 0;
            struct sigaction sa {};
            sa.sa_handler = noteStopSignal;
            sigemptyset(&sa.sa_mask);
            // The previous handlers are kept and put back by the destructor, so a host that calls
            // runGame gets its own signal handling back.
            sigaction(SIGTERM, &sa, &term);
            sigaction(SIGINT, &sa, &interrupt);
        }
        ~StopHandlers() {
            if (!installed) return;
            sigaction(SIGTERM, &term, nullptr);
            sigaction(SIGINT, &interrupt, nullptr);
        }
    } stopHandlers(options.headless);
    // Declared after the stop handlers and so destroyed before them: a signal during loading is
    // noted and acted on at the first step, and one during shutdown does not cut it short.
    GameRun game(options);
    if (!game.start()) return game.exitCode();
    FramePacer pacer(60.0);
    // --pace only sleeps: its runs measure CPU time, which a spin would add to.
    std::optional<FramePacer> pace;
    if (options.paceFps > 0) pace.emplace(options.paceFps, std::chrono::microseconds(0));
    while (true) {
        if (!game.step()) break;
        if (game.paced()) {
            // Pace the window to 60 frames per second when vsync does not.
            pacer.wait();
        } else if (pace) {
            // Reached only by runs that paced() leaves out: headless, fixed-step or replayed ones.
            // At --pace 50, frames begin at least about 20 ms apart.
            pace->wait();
        }
    }
    return game.exitCode();
}

}  // namespace th
