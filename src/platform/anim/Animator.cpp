/*
 * Drives sprite-frame animation as a small state machine over a shared, read-only AnimationSet.
 * The setters write into one map of floats, and step() advances the clock of the current state,
 * follows a finished one-shot to its next state, then tests the transitions against that map.
 * State changes go through enter(), which resets the clock and calls show() to push the frame to a
 * renderer. Both play() and step() first run awake() when the controller differs from the one last
 * started, so a controller swapped at run time begins with its own parameters and default state.
 */
#include "platform/anim/Animator.h"

#include <cmath>
#include <set>

#include "platform/anim/AnimationSet.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/InstanceList.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/ui/UiGraphic.h"

namespace th {

// The instance list holds plain pointers, so the destructor has to take this one out again;
// otherwise stepAnimators would call through a dangling pointer.
Animator::Animator() { InstanceList<Animator>::instance().add(this); }
Animator::~Animator() { InstanceList<Animator>::instance().remove(this); }

// Also serves as the restart for a swapped controller. Parameter values set before this runs are
// lost, because the map is cleared and refilled from the defaults of the set.
void Animator::awake() {
    if (!controller) return;
    started_ = controller;
    params_.clear();
    for (const AnimParameter& p : controller->parameters) params_[p.name] = p.defaultValue;
    enter(controller->stateIndex(controller->defaultState), 0);
}

// Floats, integers, bools and triggers share one float map, with 0 and 1 for the last two. Names
// are not checked against the controller: an unknown one just gets an entry of its own.
void Animator::setFloat(std::string_view name, float value) { params_[std::string(name)] = value; }
void Animator::setInteger(std::string_view name, int value) { params_[std::string(name)] = static_cast<float>(value); }
void Animator::setBool(std::string_view name, bool value) { params_[std::string(name)] = value ? 1.0f : 0.0f; }
void Animator::setTrigger(std::string_view name) { params_[std::string(name)] = 1; }
void Animator::resetTrigger(std::string_view name) { params_[std::string(name)] = 0; }

// An absent parameter reads as 0, so a True condition on it fails and a False condition holds.
float Animator::param(std::string_view name) const {
    auto it = params_.find(name);
    return it == params_.end() ? 0.0f : it->second;
}
float Animator::getFloat(std::string_view name) const { return param(name); }
// Rounds to nearest rather than truncating: a stored 2.6 reads as 3.
int Animator::getInteger(std::string_view name) const { return static_cast<int>(std::lround(param(name))); }
bool Animator::getBool(std::string_view name) const { return param(name) != 0; }

const std::string& Animator::currentStateName(int) const {
    // The function returns a reference, so the empty name needs static storage to outlive the
    // call.
    static const std::string kNone;
    if (!controller || state_ < 0 || state_ >= static_cast<int>(controller->states.size())) return kNone;
    return controller->states[static_cast<std::size_t>(state_)].name;
}

// Looping states are not wrapped here: 1.25 s into a 0.5 s loop gives 2.5. A state without length
// gives 0, so a transition out of it with an exit time above 0 cannot fire.
float Animator::normalizedTime() const {
    if (!controller || state_ < 0) return 0;
    float len = controller->states[static_cast<std::size_t>(state_)].length();
    return len > 0 ? static_cast<float>(time_ / len) : 0.0f;
}

int Animator::currentFrame() const {
    if (!controller || state_ < 0) return 0;
    const AnimState& st = controller->states[static_cast<std::size_t>(state_)];
    int n = static_cast<int>(st.frames.size());
    if (n == 0) return 0;
    auto f = static_cast<long long>(std::floor(time_ * st.fps));
    // The second modulo handles negative time, which a negative speed produces: with 4 frames, f =
    // -1 gives (-1 + 4) % 4 = 3, the last frame. One-shots clamp instead, so they hold their first
    // or last frame.
    if (st.loop) return static_cast<int>(((f % n) + n) % n);
    return static_cast<int>(std::clamp<long long>(f, 0, n - 1));
}

void Animator::play(std::string_view state, int layer, float normalizedTime) {
    // Must come before the state lookup: awake() enters the default state and would otherwise
    // replace the requested one at the next step.
    if (controller != started_) awake();
    if (!controller) return;
    if (layer > 0) {
        logWarning("Animator on \"" + gameObject()->name + "\": only layer 0 exists (asked for layer " +
                   std::to_string(layer) + ")");
        return;
    }
    int i = controller->stateIndex(state);
    if (i < 0) {
        // Shared by all animators, so a missing state is logged once per controller and state
        // name, even if game code asks for it every frame.
        static std::set<std::string> reported;
        std::string key = controller->name + "/" + std::string(state);
        if (reported.insert(key).second)
            logWarning("Animator on \"" + gameObject()->name + "\": no state \"" + std::string(state) + "\" in " +
                       controller->name);
        return;
    }
    float len = controller->states[static_cast<std::size_t>(i)].length();
    // Passes become seconds: 0.5 in a state of 0.8 s starts at 0.4 s. Without a start time, asking
    // for the state already playing changes nothing, so play() can be called every frame without
    // restarting the animation.
    if (normalizedTime >= 0) enter(i, static_cast<double>(normalizedTime) * len);
    else if (i != state_) enter(i, 0);
}

// Shows the new frame at once rather than at the next step. An index of -1 is accepted: show()
// then returns early and the renderer keeps its last sprite.
void Animator::enter(int state, double time) {
    state_ = state;
    time_ = time;
    show();
}

// All conditions must hold, and an empty list holds by itself, leaving the exit time as the sole
// test. With an exit time of 0.5, a state of 6 frames at 12 fps (0.5 s) qualifies from 0.25 s on.
bool Animator::conditionsHold(std::size_t ti) const {
    const AnimTransition& t = controller->transitions[ti];
    if (t.exitTime >= 0 && normalizedTime() < t.exitTime) return false;
    for (const AnimCondition& c : t.conditions) {
        float v = param(c.parameter);
        bool ok = false;
        switch (c.op) {
            case AnimConditionOp::True: ok = v != 0; break;
            case AnimConditionOp::False: ok = v == 0; break;
            case AnimConditionOp::Greater: ok = v > c.value; break;
            case AnimConditionOp::Less: ok = v < c.value; break;
            case AnimConditionOp::Equals: ok = v == c.value; break;
            case AnimConditionOp::NotEqual: ok = v != c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::step(float seconds) {
    if (controller != started_) awake();
    if (!controller || state_ < 0) return;
    const AnimState& st = controller->states[static_cast<std::size_t>(state_)];
    float mult = speed * st.speed * (st.speedParameter.empty() ? 1.0f : param(st.speedParameter));
    time_ += static_cast<double>(seconds) * mult;
    float len = st.length();
    if (!st.loop && !st.next.empty() && len > 0 && time_ >= len) {
        // The overshoot carries into the next state so that chained clips keep their timing: at
        // 1.1 s in a 1.0 s one-shot, the next begins at 0.1 s. One such hop is made per step.
        double over = time_ - len;
        enter(controller->stateIndex(st.next), over);
    }
    const std::string& current = currentStateName();
    for (std::size_t i = 0; i < controller->transitions.size(); ++i) {
        const AnimTransition& t = controller->transitions[i];
        // An any-state transition skips its own target, or it would restart that state every step
        // while its conditions hold. One that names its source may lead back to the same state and
        // restart it.
        bool fromHere = t.from.empty() ? t.to != current : t.from == current;
        if (!fromHere || !conditionsHold(i)) continue;
        // Triggers are cleared only for the transition that fires, so a trigger tested by a
        // transition that failed stays set for later steps.
        for (const AnimCondition& c : t.conditions) {
            for (const AnimParameter& p : controller->parameters) {
                if (p.name == c.parameter && p.type == AnimParamType::Trigger) params_[p.name] = 0;  // used up
            }
        }
        enter(controller->stateIndex(t.to), 0);
        // The first match wins, so the order of transitions in the set is their priority, and at
        // most one fires per step.
        break;
    }
    show();
}

void Animator::show() {
    if (!controller || state_ < 0) return;
    const AnimState& st = controller->states[static_cast<std::size_t>(state_)];
    if (st.frames.empty()) return;
    const Sprite* frame = st.frames[static_cast<std::size_t>(currentFrame())];
    // A frame whose sprite was not found leaves the previous sprite on screen instead of blanking
    // the object.
    if (!frame) return;
    if (auto* sr = getComponent<SpriteRenderer>()) {
        sr->sprite = frame;
    } else if (auto* img = getComponent<UiImage>()) {
        img->sprite = frame;
    } else if (auto* child = gameObject()->getComponentInChildren<SpriteRenderer>(true)) {
        child->sprite = frame;
    }
}

void stepAnimators(float scaledSeconds, float unscaledSeconds) {
    // Stepping sets sprites only; no animator is made or destroyed meanwhile.
    for (Animator* a : InstanceList<Animator>::instance().items()) {
        if (a->gameObject() && a->isActiveAndEnabled()) a->step(a->unscaledTime ? unscaledSeconds : scaledSeconds);
    }
}

// Parameter values and the current state are not registered, since awake() builds them from the
// controller.
TH_COMPONENT(Animator) {
    type.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("unscaledTime", &Animator::unscaledTime);
}

}  // namespace th
