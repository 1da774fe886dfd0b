// AnimationSet: the data of an animation controller, read from
// "animations/<name>.json":
//
//   { "name": "Pawn",
//     "states": [ { "name": "IdleWest", "frames": ["Pirates/Pawn/Idle_West_0", ...], "fps": 6, "loop": true },
//                 { "name": "StaggerWest", "frames": [...], "fps": 12, "loop": false, "next": "IdleWest",
//                   "speed": 1, "speedParameter": "Speed" }, ... ],
//     "defaultState": "IdleWest",                                   (optional; first state)
//     "parameters": [ { "name": "Dead", "type": "bool", "default": false }, ... ],   (optional)
//     "transitions": [ { "from": "IdleWest", "to": "SinkWest",      (optional; "from" "*" or absent: any state)
//                        "conditions": [ { "parameter": "Dead", "op": "true" } ],
//                        "exitTime": 0.5 } ] }                       (optional normalised time the state must reach)
//
// Parameter types: "float", "int", "bool", "trigger". Condition ops: "true",
// "false" (bools and triggers), "greater", "less", "equals", "notEqual"
// (numbers, against "value").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace th {

struct Sprite;

enum class AnimParamType { Float, Int, Bool, Trigger };
enum class AnimConditionOp { True, False, Greater, Less, Equals, NotEqual };

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::Float;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

struct AnimCondition {
    std::string parameter;
    AnimConditionOp op = AnimConditionOp::True;
    float value = 0;
};

struct AnimTransition {
    std::string from;  // "" = from any state
    std::string to;
    std::vector<AnimCondition> conditions;
    float exitTime = -1;  // normalised time the state must have reached; < 0: any time
};

struct AnimState {
    std::string name;
    std::vector<const Sprite*> frames;  // entries may be null (sprite not found)
    float fps = 12;                     // frames per second
    bool loop = true;
    std::string next;            // state entered when a one-shot ends ("" = hold the last frame)
    float speed = 1;             // playback multiplier of this state
    std::string speedParameter;  // float parameter multiplying the speed ("" = none)

    /// Length of one pass in seconds.
    float length() const { return fps > 0 && !frames.empty() ? static_cast<float>(frames.size()) / fps : 0.0f; }
};

struct AnimationSet {
    std::string name;
    std::vector<AnimState> states;
    std::vector<AnimParameter> parameters;
    std::vector<AnimTransition> transitions;
    std::string defaultState;

    /// Index of the state named `n`, or −1.
    int stateIndex(std::string_view n) const;
};

/// Reads an animation set; sprites are looked up in the resource store
/// (unknown frames are logged and left null). Returns false with `error`
/// naming the file and the fault.
bool parseAnimationSet(const Json& j, const std::string& file, AnimationSet& out, std::string& error);

/// Animation controller fields in data: the set's name ("Pawn" reads
/// "animations/Pawn.json"), or null.
template <>
struct FieldCodec<const AnimationSet*> {
    static void read(const AnimationSet*& v, const Json& j, LoadContext& ctx);
    static Json write(const AnimationSet* const& v, DumpContext&) { return v ? Json(v->name) : Json(nullptr); }
};

}  // namespace th
