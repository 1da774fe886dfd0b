// NPCSpawnRandom: when its scene starts, places `number` NPCs at random
// points of the middle of the visible screen. They get neither a level nor
// a target, so they keep the constructor's speed and wander.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Template.h"

class NPCSpawnRandom : public th::Component {
public:
    std::vector<const th::Template*> NPCs;  // NPC templates to choose from
    int number = 5;                         // how many NPCs to place

    void start() override;
};
