// How the C library's allocator is set up for a long-running game process.
#pragma once

namespace th {

/// Sets the allocator's options for the game (a fixed count of arenas, a
/// fixed size from which blocks are mapped on their own, a fixed trim
/// threshold). Call at the start of main, before any thread starts; later
/// calls do nothing. Does nothing where the C library is not glibc (the web
/// build, other systems). Returns whether the options were set by this call.
bool tuneHeap();

}  // namespace th
