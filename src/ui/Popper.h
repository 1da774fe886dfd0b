// Popper: makes its object swell to popScale and settle back to 1 once each
// time a pop is started.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"

class Popper : public th::Component {
public:
    enum class PopperState : std::int32_t {
        Nothing = 0,  // no pop running; the scale is left alone
        PopOut = 1,   // swelling from 1 to popScale
        PopBack = 2,  // settling from popScale to 1
    };

    // --- fields, in data order -----------------------------------------------
    PopperState poppingState = PopperState::Nothing;  // phase of the pop
    float stateTime = 0;                              // progress through the present phase, 0 to 1
    float popScale = 1.25f;                           // scale at the top of the pop
    float outSpeed = 10;                              // rate of the swelling phase, per second
    float backSpeed = 2.5f;                           // rate of the settling phase, per second
    bool useScaledTime = true;  // step by the frame step (true) or by a fixed step per 1/60 s of real time (false)

    /// Starts a pop from the beginning of its swelling phase, swelling at
    /// `_speed` and settling at a quarter of it.
    void StartPop(float _speed);

    void update() override;
};
