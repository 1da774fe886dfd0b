/*
 * Reads an animation state machine from JSON into an AnimationSet, checking it on the way, and
 * looks up states by name. States are parsed first, because their successors, the default state
 * and the transitions refer to them by name and are checked through stateIndex(). The first
 * failure ends the parse with a message made of file, JSON path and reason. The field codec at the
 * end lets a data field refer to a set by name and fetches it through Resources.
 */
#include "platform/anim/AnimationSet.h"

#include "platform/resources/Resources.h"

namespace th {

// A linear search: when two states share a name the first is found, and -1 means there is none.
int AnimationSet::stateIndex(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == n) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Refers to the caller's file name without copying it, so a Reader must not outlive that string.
struct Reader {
    const std::string& file;
    std::string error;

    // Returns false in every case, so a caller can record the error and leave in one statement.
    // File "a.json" and place "/states/2/fps" give "a.json: /states/2/fps: " followed by the
    // reason.
    bool fail(const std::string& where, const std::string& why) {
        error = file + ": " + where + ": " + why;
        return false;
    }
};

bool readCondition(const Json& c, const std::string& where, AnimCondition& out, Reader& r) {
    // The order of the tests matters: indexing a const JSON object with a key it lacks is
    // undefined, so contains() has to come before the brackets.
    if (!c.is_object() || !c.contains("parameter") || !c["parameter"].is_string())
        return r.fail(where, "expected { \"parameter\": NAME, \"op\": ..., \"value\": ... }");
    out.parameter = c["parameter"].get<std::string>();
    // A condition without "op" tests for true, so a bool or trigger needs just its parameter name.
    std::string op = c.value("op", std::string("true"));
    static const std::pair<const char*, AnimConditionOp> kOps[] = {
        {"true", AnimConditionOp::True},     {"false", AnimConditionOp::False}, {"greater", AnimConditionOp::Greater},
        {">", AnimConditionOp::Greater},     {"less", AnimConditionOp::Less},   {"<", AnimConditionOp::Less},
        {"equals", AnimConditionOp::Equals}, {"==", AnimConditionOp::Equals},   {"notEqual", AnimConditionOp::NotEqual},
        {"!=", AnimConditionOp::NotEqual}};
    bool known = false;
    for (const auto& [name, value] : kOps) {
        if (op == name) {
            out.op = value;
            known = true;
        }
    }
    if (!known) return r.fail(where + "/op", "unknown condition \"" + op + "\"");
    if (c.contains("value")) {
        // True and false become 1 and 0, so one float holds the comparison value for every
        // parameter type. Without "value", the default in `out` stays.
        if (c["value"].is_boolean()) out.value = c["value"].get<bool>() ? 1.0f : 0.0f;
        else if (c["value"].is_number()) out.value = c["value"].get<float>();
        else return r.fail(where + "/value", "expected a number");
    }
    return true;
}

}  // namespace

// `error` is written on failure only. `out` is reset once the root proves to be an object, so
// after a later failure it can hold part of a set; use it only when the result is true.
bool parseAnimationSet(const Json& j, const std::string& file, AnimationSet& out, std::string& error) {
    Reader r{file, {}};
    auto done = [&](bool ok) {
        if (!ok) error = r.error;
        return ok;
    };
    // value() falls back to its default only for a missing key. A key of the wrong type, such as
    // "fps": "fast", throws and is reported by the catch below with "/" as its place, not the
    // exact path.
    try {
        if (!j.is_object()) return done(r.fail("/", "expected an object"));
        out = AnimationSet{};
        out.name = j.value("name", std::string());
        if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
            return done(r.fail("/states", "expected a non-empty array of states"));
        for (std::size_t i = 0; i < j["states"].size(); ++i) {
            const Json& s = j["states"][i];
            std::string where = "/states/" + std::to_string(i);
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
                return done(r.fail(where, "expected a state with a \"name\""));
            AnimState st;
            st.name = s["name"].get<std::string>();
            // Frames are optional: a state with no "frames" or an empty array is accepted and has
            // none.
            if (s.contains("frames")) {
                if (!s["frames"].is_array())
                    return done(r.fail(where + "/frames", "expected an array of sprite names"));
                for (std::size_t f = 0; f < s["frames"].size(); ++f) {
                    if (!s["frames"][f].is_string())
                        return done(r.fail(where + "/frames/" + std::to_string(f), "expected a sprite name"));
                    st.frames.push_back(Resources::sprite(s["frames"][f].get<std::string>(),
                                                          file + ": " + where + "/frames/" + std::to_string(f)));
                }
            }
            st.fps = s.value("fps", 12.0f);
            if (!(st.fps > 0)) return done(r.fail(where + "/fps", "frames per second must be above 0"));
            st.loop = s.value("loop", true);
            st.next = s.value("next", std::string());
            st.speed = s.value("speed", 1.0f);
            st.speedParameter = s.value("speedParameter", std::string());
            out.states.push_back(std::move(st));
        }
        // A second pass, because a state may move on to one listed after it: state 0 with "next"
        // naming state 1 would be refused if checked while state 0 was being read.
        for (const AnimState& st : out.states) {
            if (!st.next.empty() && out.stateIndex(st.next) < 0)
                return done(
                    r.fail("/states", "state \"" + st.name + "\" moves on to unknown state \"" + st.next + "\""));
        }
        // front() is valid here because an empty states array was refused above.
        out.defaultState = j.value("defaultState", out.states.front().name);
        if (out.stateIndex(out.defaultState) < 0)
            return done(r.fail("/defaultState", "unknown state \"" + out.defaultState + "\""));
        if (j.contains("parameters")) {
            // A filled object or a plain value in place of the array throws when indexed by number
            // and ends in the catch; null has size 0 and counts as no parameters.
            for (std::size_t i = 0; i < j["parameters"].size(); ++i) {
                const Json& p = j["parameters"][i];
                std::string where = "/parameters/" + std::to_string(i);
                if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
                    return done(r.fail(where, "expected a parameter with a \"name\""));
                AnimParameter ap;
                ap.name = p["name"].get<std::string>();
                std::string type = p.value("type", std::string("float"));
                if (type == "float") ap.type = AnimParamType::Float;
                else if (type == "int") ap.type = AnimParamType::Int;
                else if (type == "bool") ap.type = AnimParamType::Bool;
                else if (type == "trigger") ap.type = AnimParamType::Trigger;
                else return done(r.fail(where + "/type", "unknown parameter type \"" + type + "\""));
                if (p.contains("default")) {
                    const Json& d = p["default"];
                    // The default is not matched against the declared type: true on a float
                    // parameter is stored as 1.
                    if (d.is_boolean()) ap.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
                    else if (d.is_number()) ap.defaultValue = d.get<float>();
                    else return done(r.fail(where + "/default", "expected a number or true/false"));
                }
                out.parameters.push_back(std::move(ap));
            }
        }
        if (j.contains("transitions")) {
            for (std::size_t i = 0; i < j["transitions"].size(); ++i) {
                const Json& t = j["transitions"][i];
                std::string where = "/transitions/" + std::to_string(i);
                if (!t.is_object() || !t.contains("to") || !t["to"].is_string())
                    return done(r.fail(where, "expected a transition with a \"to\" state"));
                AnimTransition at;
                at.from = t.value("from", std::string());
                // "*", an empty string and a missing "from" all end up empty, which names no
                // particular state and so skips the lookup below.
                if (at.from == "*") at.from.clear();
                at.to = t["to"].get<std::string>();
                if (out.stateIndex(at.to) < 0) return done(r.fail(where + "/to", "unknown state \"" + at.to + "\""));
                if (!at.from.empty() && out.stateIndex(at.from) < 0)
                    return done(r.fail(where + "/from", "unknown state \"" + at.from + "\""));
                at.exitTime = t.value("exitTime", -1.0f);
                if (t.contains("conditions")) {
                    for (std::size_t c = 0; c < t["conditions"].size(); ++c) {
                        AnimCondition cond;
                        // readCondition() has already put its message in r, so done(false) only
                        // has to copy it out.
                        if (!readCondition(t["conditions"][c], where + "/conditions/" + std::to_string(c), cond, r))
                            return done(false);
                        at.conditions.push_back(std::move(cond));
                    }
                }
                out.transitions.push_back(std::move(at));
            }
        }
    } catch (const Json::exception& e) {
        return done(r.fail("/", std::string("malformed value: ") + e.what()));
    }
    return true;
}

void FieldCodec<const AnimationSet*>::read(const AnimationSet*& v, const Json& j, LoadContext& ctx) {
    // Null is a valid value meaning no animation set, so it is handled before the string check
    // that would refuse it.
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) ctx.fail("expected the name of an animation set");
    v = Resources::animation(j.get<std::string>(), ctx.file + ": " + ctx.pointer());
}

}  // namespace th
