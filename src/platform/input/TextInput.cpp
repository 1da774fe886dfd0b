#include "platform/input/TextInput.h"

#include <optional>

namespace th {
namespace {

struct State {
    TextInputSink* sink = nullptr;
    std::optional<TextEntry> entry;  // the edit in progress, as the sink has it
    std::vector<Vec2> offers;        // this frame's, min and max of each
    std::vector<Vec2> offered;       // what the sink has
};

bool same(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    }
    return true;
}

State& state() {
    static State s;
    return s;
}

}  // namespace

void TextInput::setSink(TextInputSink* sink) {
    State& s = state();
    s.sink = sink;
    s.entry.reset();
    s.offered.clear();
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

void TextInput::offer(Vec2 min, Vec2 max) {
    State& s = state();
    // The UI is laid out more than once a frame: a place is offered once.
    for (std::size_t i = 0; i + 1 < s.offers.size(); i += 2) {
        if (same({s.offers[i], s.offers[i + 1]}, {min, max})) return;
    }
    s.offers.push_back(min);
    s.offers.push_back(max);
}

void TextInput::publishOffers() {
    State& s = state();
    if (!same(s.offers, s.offered)) {
        s.offered = s.offers;
        if (s.sink) s.sink->offerTextInput(s.offered);
    }
    s.offers.clear();
}

}  // namespace th
