/*
 * Turns the calls bound to an event in data into ready-to-run records, runs them, and writes them
 * back. Reading does the searching and checking once: it finds the target object, picks the
 * receiving component and converts the argument. Running then needs only the receiver's handle and
 * the operation's name, which is looked up again on the receiver's type. Writing uses the target,
 * names and raw argument, not the resolved receiver.
 */
#include "platform/ui/UiEvent.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace th {

// The call's own argument wins over the event's value. The event's value is used only if the
// operation takes an argument, so a slider's 0.5 bound to an operation without one is dropped and
// the operation runs plain.
bool UiCall::invoke(const std::any& eventValue) const {
    Component* c = receiver.get();
    if (!c || !c->type()) {
        logWarning("UI event: the receiver of \"" + method + "\" is gone; call skipped");
        return false;
    }
    const MethodInfo* m = c->type()->findMethod(method);
    if (!m) return false;
    if (argValue.has_value()) return m->call(*c, argValue);
    if (m->argFromJson && eventValue.has_value()) {
        if (m->call(*c, eventValue)) return true;
        logWarning("UI event: operation \"" + method + "\" of " + c->type()->name +
                   " cannot take the event's value; bind an \"arg\" in data");
        return false;
    }
    if (!m->call(*c, {})) {
        logWarning("UI event: operation \"" + method + "\" of " + c->type()->name + " needs an argument");
        return false;
    }
    return true;
}

namespace detail {

// Builds a separate list and moves it into `calls` only after the last entry has passed its
// checks. A JSON null means no calls and empties the list.
void readUiCalls(std::vector<UiCall>& calls, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        calls.clear();
        return;
    }
    if (!j.is_array()) ctx.fail("expected an array of calls [{\"target\": \"#id\", \"method\": NAME}]");
    std::vector<UiCall> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Step step(ctx, std::to_string(i));
        const Json& e = j[i];
        if (!e.is_object() || !e.contains("target") || !e.contains("method") || !e["method"].is_string())
            ctx.fail("expected {\"target\": \"#id\", \"method\": NAME, \"arg\": VALUE}");
        // A misspelt key such as "args" is an error here instead of a silently ignored setting.
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (it.key() != "target" && it.key() != "method" && it.key() != "arg" && it.key() != "component")
                ctx.fail("unknown key \"" + it.key() + "\" (expected target, method, arg, component)");
        }
        UiCall call;
        call.method = e["method"].get<std::string>();
        if (e.contains("component")) {
            if (!e["component"].is_string()) ctx.fail("\"component\" must be a type name");
            call.component = e["component"].get<std::string>();
        }
        GameObject* target = nullptr;
        {
            LoadContext::Step t(ctx, "target");
            // With no lookup function set, the target fails like an unknown reference. The
            // component search below relies on `fail` not returning.
            target = ctx.findObject ? ctx.findObject(e["target"]) : nullptr;
            if (!target) ctx.fail("reference " + e["target"].dump() + " names no object in this file");
        }
        call.target = target;
        const MethodInfo* method = nullptr;
        // The first match in component order wins: if two components both offer "Open", the first
        // receives it unless "component" names the other's type.
        for (const auto& c : target->components()) {
            if (!c->type()) continue;
            if (!call.component.empty() && c->type()->name != call.component) continue;
            if (const MethodInfo* m = c->type()->findMethod(call.method)) {
                call.receiver = c.get();
                method = m;
                break;
            }
        }
        if (!method) {
            ctx.fail("object \"" + target->name + "\" has no " +
                     (call.component.empty() ? std::string("component") : call.component) + " with an operation \"" +
                     call.method + "\"");
        }
        // A null "arg" counts as absent, so `argValue` stays empty and the event's value can be
        // passed.
        if (e.contains("arg") && !e["arg"].is_null()) {
            LoadContext::Step a(ctx, "arg");
            if (!method->argFromJson) ctx.fail("operation \"" + call.method + "\" takes no argument");
            call.arg = e["arg"];
            call.argValue = method->argFromJson(e["arg"], ctx);
        }
        out.push_back(std::move(call));
    }
    calls = std::move(out);
}

// Optional keys are written only when set, so a call without a component name or argument keeps
// its short form.
Json writeUiCalls(const std::vector<UiCall>& calls, DumpContext& ctx) {
    Json out = Json::array();
    for (const UiCall& c : calls) {
        Json e = {{"target", c.target ? ctx.objectRef(c.target.get()) : Json(nullptr)}, {"method", c.method}};
        if (!c.component.empty()) e["component"] = c.component;
        if (!c.arg.is_null()) e["arg"] = c.arg;
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace detail
}  // namespace th
