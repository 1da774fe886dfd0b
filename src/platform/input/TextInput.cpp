#include "platform/input/TextInput.h"

#include <optional>

namespace th {
namespace {

struct State {
    TextInputSink* sink = nullptr;
    std::optional<TextEntry> entry;  // the edit in progress, as the sink has it
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void TextInput::setSink(TextInputSink* sink) {
    State& s = state();
    s.sink = sink;
    s.entry.reset();
}

void TextInput::start(const TextEntry& entry) {
    State& s = state();
    if (s.entry && *s.entry == entry) return;
    s.entry = entry;
    if (s.sink) s.sink->startTextInput(entry);
}

void TextInput::stop() {
    State& s = state();
    if (!s.entry) return;
    s.entry.reset();
    if (s.sink) s.sink->stopTextInput();
}

bool TextInput::active() { return state().entry.has_value(); }

}  // namespace th
