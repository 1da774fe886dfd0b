// Components shared by the engine-core tests: a recorder of every hook it
// receives and a component with references, numbers, a list and two named
// operations.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace th::test {

/// Every hook a HookRecorder receives, as "label:hook", in order.
std::vector<std::string>& journal();
using Strings = std::vector<std::string>;

// Writes every hook it receives to the journal as "label:hook".
class HookRecorder : public Component {
public:
    std::string label = "?";
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void fixedUpdate() override { note("fixed"); }
    void update() override {
        note("update");
        if (onUpdate) {
            auto f = std::move(onUpdate);
            onUpdate = nullptr;
            f(*this);
        }
    }
    void lateUpdate() override { note("late"); }
    void onGui() override { note("gui"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    std::function<void(HookRecorder&)> onUpdate;  // runs once, inside the next update

private:
    void note(const char* hook) { journal().push_back(label + ":" + hook); }
};

class Linker : public Component {
public:
    Ref<GameObject> target;
    Ref<Linker> peer;
    float speed = 1;
    int hits = 0;
    std::vector<int> list;
    void Ping() { ++hits; }
    void Take(int n) { hits += n; }
};

/// A new object named `label` with a HookRecorder labelled the same.
HookRecorder* makeRecorder(const std::string& label);

/// An engine with an empty journal.
class JournalTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        journal().clear();
    }
};

}  // namespace th::test
