// PendingFiles: files a run knows of that have not arrived on disk yet (the
// web build's packs, downloaded while the game plays). The resource store
// treats such a file as there but not readable yet: look-ups of what it holds
// answer "not yet" instead of "missing", and nothing of it is remembered as
// failed. Natively nothing is ever pending. Paths are compared in their
// lexically normal form ("/gen/sprites/a.png").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace th {

/// Marks `paths` as on their way.
void markFilesPending(const std::vector<std::string>& paths);
/// Marks `paths` as arrived: on disk from now on.
void markFilesArrived(const std::vector<std::string>& paths);
/// Whether `path` is on its way.
bool filePending(std::string_view path);
/// How many files are on their way.
std::size_t pendingFileCount();
/// Told by whoever holds the game back until files arrive (a scene change
/// waiting for its next scene's files).
void noteFilesAwaited();
/// Whether noteFilesAwaited() was called since the last call here.
bool takeFilesAwaited();

}  // namespace th
