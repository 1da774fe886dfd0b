// RotateSideToSide: keeps its object rocking about the z axis between
// -amount and +amount degrees while enabled; it overrides any other rotation
// of the object.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class RotateSideToSide : public th::Component {
public:
    // --- fields, in data order -----------------------------------------------
    float speed = 2;       // phase per fixed step, a fixed step per 1/60 s of real time
    float amount = 15;     // degrees to each side
    float atTime = 0;      // phase; random in 0..2 before the first frame
    th::Vec3 leftRotate;   // Euler angles (0, 0, -amount), taken before the first frame
    th::Vec3 rightRotate;  // Euler angles (0, 0, amount)

    void start() override;
    /// Advances the phase by speed x fixed step per 1/60 s of real time and sets the world rotation.
    void update() override;
};
