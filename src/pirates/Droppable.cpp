/*
 * Registers Droppable and its dropper field with the type registry.
 */
#include "pirates/Droppable.h"

#include "platform/core/TypeRegistry.h"

TH_COMPONENT(Droppable) { type.field("dropper", &Droppable::dropper); }
