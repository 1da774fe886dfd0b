// Saves and settings in the browser's storage: /tarnhold is an IndexedDB
// file system. It is read into memory once before the game starts, and
// written back after every save (and when the page is hidden), one write
// at a time; a save made while one runs is written by the next.
#pragma once

#include <functional>

namespace th {

/// The folder kept in the browser: saves in /tarnhold/save, settings in /tarnhold/config.
inline constexpr const char* kWebStorageRoot = "/tarnhold";

/// Mounts the storage and reads it; calls `ready` once it is loaded (or
/// could not be: the game then starts with empty storage, and says so).
void loadWebStorage(std::function<void()> ready);

/// Writes the storage back now (or after the write in progress).
void flushWebStorage();

}  // namespace th
