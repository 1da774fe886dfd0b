// Enumerations of the NPCs (the pirate boats), with their names for data
// files. All are stored as 32-bit integers. The names of NPCDirection are
// also the suffixes of animation state names ("Move" + "SouthEast").
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/FieldCodec.h"

/// Behaviour state of an NPC; indexes the NPC's state table.
enum class NPCState : std::int32_t {
    Disabled = 0,    // no behaviour
    Idle = 1,        // every NPC starts here; a pirate waits here between legs
    Acting = 2,      // base behaviour only: picks an animation variant
    Attack = 3,      // base behaviour only: picks a variant, raises "Attack"
    Distracted = 4,  // a pirate that has just been hit
    Moving = 5,      // a pirate sailing a leg
    Dead = 6,        // entered automatically when the hitpoints reach 0
};

/// Number of NPCState values (the size of a state table).
inline constexpr int kNPCStateCount = 7;

/// Kind label of a pirate template; no NPC behaviour depends on it.
enum class NPCType : std::int32_t { Low = 0, Medium = 1, High = 2 };

/// Heading in the sea plane (x to the right, y up).
enum class NPCDirection : std::int32_t {
    West = 0,       // towards -x
    SouthWest = 1,  // towards -x -y
    South = 2,      // towards -y
    SouthEast = 3,  // towards +x -y
    East = 4,       // towards +x
    NorthEast = 5,  // towards +x +y
    North = 6,      // towards +y
    NorthWest = 7,  // towards -x +y
};

/// Kind of damage passed to NPCBase::ApplyDamage (not read).
enum class DamageType : std::int32_t { Hit = 0 };

TH_ENUM_NAMES(NPCState, "Disabled", "Idle", "Acting", "Attack", "Distracted", "Moving", "Dead");
TH_ENUM_NAMES(NPCType, "Low", "Medium", "High");
TH_ENUM_NAMES(NPCDirection, "West", "SouthWest", "South", "SouthEast", "East", "NorthEast", "North", "NorthWest");
TH_ENUM_NAMES(DamageType, "Hit");

/// The name of a direction exactly as animation state names use it;
/// "West" for a value outside 0..7.
inline const char* directionName(NPCDirection d) {
    const auto i = static_cast<std::size_t>(d);
    const auto& names = th::EnumNames<NPCDirection>::names;
    return i < names.size() ? names[i] : names[0];
}
