// TapEffect: the tap mark; removes its object a moment after it was placed.
#pragma once

#include "platform/core/Component.h"

class TapEffect : public th::Component {
public:
    float destroyAfter = 0.25f;  // seconds the mark stays
    float startTime = 0;         // level time it was placed, seconds

    void start() override;
    void update() override;
};
