// Animator: an animation controller on an object. It runs the states of an
// AnimationSet (AnimationSet.h): each state shows its sprite frames at its
// frames per second, looping or, when a one-shot ends, moving on to its
// next state; transitions fire on parameter conditions. The frame shown
// goes to the object's SpriteRenderer (or, without one, its UiImage; then
// the first SpriteRenderer below it).
//
// Animators advance in the GUI pass on the scaled frame step (they stand
// still at time scale 0 unless unscaledTime is set), after update(), so
// parameters set in update() count in the same frame.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace th {

struct AnimationSet;
struct Sprite;

class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    const AnimationSet* controller = nullptr;
    float speed = 1;            // multiplies every state's playback
    bool unscaledTime = false;  // advance on unscaled time (menus while the game is frozen)

    void setFloat(std::string_view name, float value);
    void setInteger(std::string_view name, int value);
    void setBool(std::string_view name, bool value);
    /// A trigger stays set until a transition uses it (or resetTrigger).
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    float getFloat(std::string_view name) const;
    int getInteger(std::string_view name) const;
    bool getBool(std::string_view name) const;

    /// Plays state `state`. Only layer 0 exists (−1 means it too). With a
    /// normalisedTime of 0 or more the state starts there (1 = one pass; a
    /// one-shot past 1 shows its last frame); with a negative one the state
    /// keeps its time when it is already playing, else starts from 0.
    void play(std::string_view state, int layer = -1, float normalizedTime = -1);
    /// Name of the current state on layer 0 ("" without a controller).
    const std::string& currentStateName(int layer = 0) const;
    bool isInState(std::string_view name) const { return currentStateName() == name; }
    /// Time in the current state in passes (2.5: half way through the third pass).
    float normalizedTime() const;
    /// Index of the frame shown.
    int currentFrame() const;

    void awake() override;
    /// Advances by `seconds` (the media system calls it every frame).
    void step(float seconds);

private:
    template <class T>
    friend class InstanceList;
    void enter(int state, double time);
    void show();
    bool conditionsHold(std::size_t transition) const;
    float param(std::string_view name) const;

    std::size_t instanceSlot_ = 0;
    std::map<std::string, float, std::less<>> params_;
    int state_ = -1;
    double time_ = 0;                        // seconds into the current state
    const AnimationSet* started_ = nullptr;  // the set the parameters were made for
};

/// Advances every active animator (scaled or unscaled time as each asks).
void stepAnimators(float scaledSeconds, float unscaledSeconds);

}  // namespace th
