// Droppable: the base of every item an NPC can drop on death. The dropping
// NPC registers itself right after making the copy, before the item's first
// frame.
#pragma once

#include "pirates/NPCBase.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class Droppable : public th::Component {
public:
    th::Ref<NPCBase> dropper;  // the NPC that dropped this item; empty once it is gone

    /// Stores the NPC that dropped this item.
    void setDroppedBy(NPCBase* new_dropper) { dropper = new_dropper; }
};
