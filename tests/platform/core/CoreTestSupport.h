// Shared fixture for engine-core tests: an Engine with the test data folder
// and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Template.h"

namespace th::test {

class EngineTest : public ::testing::Test {
protected:
    // The engine is made last, so the test data folder and the log capture are already in place
    // when it starts. A derived fixture that overrides this must call it first.
    void SetUp() override {
        oldPath_ = dataSearchPath();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/platform/core/data"});
        Template::clearCache();
        oldSink_ = setLogSink([this](LogLevel, std::string_view m) { logs.emplace_back(m); });
        engine = std::make_unique<Engine>(config());
    }
    // The engine goes first, while its data folder and log capture still stand. The sink captures
    // the fixture, so it is put back before the fixture is destroyed.
    void TearDown() override {
        engine.reset();
        Template::clearCache();
        setLogSink(oldSink_);
        setDataSearchPath(oldPath_);
    }
    // Called from SetUp rather than a constructor, so a derived fixture's override takes effect.
    virtual EngineConfig config() { return {}; }

    void frame(double dt = 0.02, const InputFrame& input = {}) { engine->runFrame(input, dt); }
    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    bool logged(const std::string& part) const {
        for (const auto& l : logs) {
            if (l.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::unique_ptr<Engine> engine;
    std::vector<std::string> logs;

private:
    std::vector<std::string> oldPath_;
    LogSink oldSink_;
};

}  // namespace th::test
