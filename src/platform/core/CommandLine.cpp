#include "platform/core/CommandLine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/Settings.h"

namespace th {
namespace {

std::vector<OptionSpec>& gameOptions() {
    static std::vector<OptionSpec> o;
    return o;
}

bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

bool parseInt(const std::string& s, std::int64_t& out) {
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0';
}

constexpr int kRecordVersion = 1;

}  // namespace

bool registerOption(OptionSpec spec) {
    gameOptions().push_back(std::move(spec));
    return true;
}

RunHooks& runHooks() {
    static RunHooks h;
    return h;
}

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
        if (left.size() < 25) left.resize(25, ' '); else left += "\n" + std::string(25, ' ');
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

std::optional<RunOptions> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
    RunOptions o;
    auto need = [&](std::size_t& i, const std::string& name) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::int64_t n = 0;
        double d = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene" || a == "--frames" || a == "--seed") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            if (!parseInt(*v, n) || n < 0) {
                error = a + " needs a whole number of 0 or more, not \"" + *v + "\"";
                return std::nullopt;
            }
            if (a == "--scene") o.scene = static_cast<int>(n);
            if (a == "--frames") o.frames = n;
            if (a == "--seed") o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--fixed-dt") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            if (!parseNumber(*v, d) || d <= 0 || d > 10) {
                error = "--fixed-dt needs seconds above 0 (e.g. 0.016), not \"" + *v + "\"";
                return std::nullopt;
            }
            o.fixedDt = d;
        } else if (a == "--data" || a == "--save-dir" || a == "--record-input" || a == "--replay" || a == "--set") {
            auto v = need(i, a);
            if (!v) return std::nullopt;
            if (a == "--data") o.dataDir = *v;
            if (a == "--save-dir") o.saveDir = *v;
            if (a == "--record-input") o.recordFile = *v;
            if (a == "--replay") o.replayFile = *v;
            if (a == "--set") {
                if (v->find('=') == std::string::npos || v->front() == '=') {
                    error = "--set needs KEY=VALUE, not \"" + *v + "\"";
                    return std::nullopt;
                }
                o.settings.push_back(*v);
            }
        } else {
            bool known = false;
            for (const auto& spec : gameOptions()) {
                if (a == spec.name) {
                    known = true;
                    std::string value;
                    for (int k = 0; spec.takesValue && k < std::max(spec.values, 1); ++k) {
                        auto v = need(i, a);
                        if (!v) return std::nullopt;
                        value += (k ? " " : "") + *v;
                    }
                    o.extra[spec.name] = value;
                } else if (spec.optionalValue && a.rfind(spec.name + "=", 0) == 0) {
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
    return o;
}

std::uint64_t worldStateHash(Engine& engine) {
    // FNV-1a over the dump of every root, in creation order.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& s) {
        for (unsigned char c : s) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    for (const auto& o : engine.world().objects()) {
        if (o && !o->parent()) mix(dumpObject(*o).dump());
    }
    mix(std::to_string(engine.clock().frameNumber()));
    return h;
}

int runGame(const RunOptions& options) {
    Settings::load();
    for (const auto& s : options.settings) Settings::set(s);
    if (!options.saveDir.empty()) setPersistentDataPath(options.saveDir);
    if (!options.dataDir.empty()) setDataSearchPath({options.dataDir, generatedDataPath()});

    RunOptions run = options;
    std::ifstream replay;
    if (!run.replayFile.empty()) {
        replay.open(run.replayFile);
        std::string header;
        if (!replay || !std::getline(replay, header)) {
            logError("replay: cannot read " + run.replayFile);
            return 1;
        }
        auto h = nlohmann::json::parse(header, nullptr, false);
        if (h.is_discarded() || !h.is_object() || h.value("tarnhold-record", 0) != kRecordVersion) {
            logError("replay: " + run.replayFile + " is not a Tarnhold input recording");
            return 1;
        }
        // A replay repeats the recorded run: same seed, scene and clock.
        run.seed = h.value("seed", std::uint64_t{0});
        run.scene = h.value("scene", 0);
    }

    EngineConfig cfg;
    cfg.headless = run.headless;
    cfg.seed = run.seed;
    cfg.screenWidth = Settings::getInt("window.width") > 0 ? Settings::getInt("window.width") : 540;
    cfg.screenHeight = Settings::getInt("window.height") > 0 ? Settings::getInt("window.height") : 960;
    cfg.fullscreen = Settings::getBool("window.fullscreen");
    Engine engine(cfg);
    if (!engine.world().loadBuildList()) return 1;
    if (!engine.world().loadSceneNow(run.scene)) {
        logError("cannot start: scene " + std::to_string(run.scene) + " did not load");
        return 1;
    }

    std::ofstream record;
    if (!run.recordFile.empty()) {
        record.open(run.recordFile, std::ios::trunc);
        if (!record) {
            logError("cannot write the input recording " + run.recordFile);
            return 1;
        }
        record << nlohmann::json{{"tarnhold-record", kRecordVersion}, {"seed", run.seed}, {"scene", run.scene}}.dump()
               << "\n";
    }

    RunHooks& hooks = runHooks();
    if (hooks.started) hooks.started(engine, run);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const double kFrameBudget = 1.0 / 60.0;
    for (std::int64_t frame = 0; run.frames < 0 || frame < run.frames; ++frame) {
        InputFrame input;
        double dt = 0;
        if (replay.is_open()) {
            std::string line;
            if (!std::getline(replay, line)) break;  // the recording is over
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.contains("dt") || !j["dt"].is_number() || !fromJson(j.value("input", nlohmann::json::object()), input)) {
                logError("replay: malformed frame " + std::to_string(frame + 1) + " in " + run.replayFile);
                return 1;
            }
            dt = j["dt"].get<double>();
        } else {
            engine.pollInput(input);
            if (hooks.beforeFrame) hooks.beforeFrame(engine, input);
            if (run.fixedDt) {
                dt = *run.fixedDt;
            } else {
                auto now = Clock::now();
                dt = std::chrono::duration<double>(now - last).count();
                last = now;
            }
        }
        if (record.is_open()) record << nlohmann::json{{"dt", dt}, {"input", toJson(input)}}.dump() << "\n";
        engine.runFrame(input, dt);
        if (hooks.afterFrame) hooks.afterFrame(engine);
        if (engine.quitRequested()) break;
        if (hooks.finished && hooks.finished(engine)) break;
        if (!run.fixedDt && !replay.is_open() && !run.headless) {
            // Pace the window to about 60 frames per second when vsync does not.
            double spent = std::chrono::duration<double>(Clock::now() - last).count();
            if (spent < kFrameBudget) std::this_thread::sleep_for(std::chrono::duration<double>(kFrameBudget - spent));
        }
    }
    return 0;
}

}  // namespace th
