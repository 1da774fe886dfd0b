// UiEvent: an event of a widget (a button's click, a slider's new value, an
// input field's end of editing) with two kinds of receivers: calls bound in
// scene data to a named operation of a component, and listeners added in
// code. Data calls run first, in data order.
//
// In data, an event field is an array of calls:
//   "onClick": [ { "target": "#gm", "method": "NewGame", "arg": 2 },
//                { "target": "#menu", "component": "MenuMain", "method": "OpenAvatarMenu" } ]
// "target" names an object of the same file; "component" picks the component
// type (default: the first component of the object that has the operation);
// "arg" is converted to the operation's argument type when the file is read.
// Without "arg", an operation that takes an argument receives the event's
// value (a slider's value, an input field's text).
#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/core/Handle.h"

namespace th {

class Component;

struct UiCall {
    Ref<GameObject> target;
    std::string component;  // type name, "" = the first component with the operation
    std::string method;
    Json arg;           // as written in data (null: none)
    std::any argValue;  // `arg` converted for the operation
    Ref<Component> receiver;

    /// Runs the call; `eventValue` is passed when the call has no argument
    /// of its own. Logs (and returns false) when the receiver is gone.
    bool invoke(const std::any& eventValue) const;
};

namespace detail {
void readUiCalls(std::vector<UiCall>& calls, const Json& j, LoadContext& ctx);
Json writeUiCalls(const std::vector<UiCall>& calls, DumpContext& ctx);
}  // namespace detail

template <class... Args>
class UiEvent {
    static_assert(sizeof...(Args) <= 1, "UiEvent carries no value or one value");

public:
    std::vector<UiCall> calls;  // bound in data

    void addListener(std::function<void(Args...)> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    /// Runs the data calls, then the listeners.
    void invoke(Args... args) const {
        std::any value;
        if constexpr (sizeof...(Args) == 1) value = std::any(args...);
        for (const UiCall& c : calls) c.invoke(value);
        // A listener may add listeners; iterate over a copy.
        auto listeners = listeners_;
        for (const auto& l : listeners) l(args...);
    }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};

template <class... Args>
struct FieldCodec<UiEvent<Args...>> {
    static void read(UiEvent<Args...>& v, const Json& j, LoadContext& ctx) { detail::readUiCalls(v.calls, j, ctx); }
    static Json write(const UiEvent<Args...>& v, DumpContext& ctx) { return detail::writeUiCalls(v.calls, ctx); }
};

}  // namespace th
