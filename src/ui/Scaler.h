// Scaler: keeps its object breathing in size between smallScale and
// largeScale while enabled.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class Scaler : public th::Component {
public:
    // --- fields, in data order -----------------------------------------------
    float speed = 2;          // phase per fixed step, a fixed step per 1/60 s of real time
    float smallScale = 0.9f;  // scale at the low end of the swing
    float largeScale = 1.1f;  // scale at the high end
    float atTime = 0;         // phase; random in 0..2 before the first frame
    th::Vec3 smallScaleVec;   // smallScale on all axes, taken before the first frame
    th::Vec3 largeScaleVec;   // largeScale on all axes

    void start() override;
    /// Advances the phase by speed x fixed step per 1/60 s of real time and sets the object's own scale.
    void update() override;
};
