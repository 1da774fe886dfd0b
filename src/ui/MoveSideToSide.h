// MoveSideToSide: keeps its object drifting left and right of where it stood
// before its first frame, while enabled.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class MoveSideToSide : public th::Component {
public:
    // --- fields, in data order -----------------------------------------------
    float speed = 2;        // phase per fixed step, a fixed step per 1/60 s of real time
    float amount = 0.9f;    // world units to each side
    float atTime = 0;       // phase; random in 0..2 before the first frame
    th::Vec3 leftSidePos;   // start position - (amount, 0, 0), taken before the first frame
    th::Vec3 rightSidePos;  // start position + (amount, 0, 0)

    void start() override;
    /// Advances the phase by speed x fixed step per 1/60 s of real time and sets the world position.
    void update() override;
};
