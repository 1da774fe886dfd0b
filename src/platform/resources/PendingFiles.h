// PendingFiles: files a run knows of that have not arrived on disk yet (the
// web build's packs, downloaded while the game plays). The resource store
// treats such a file as there but not readable yet: nothing of it is
// remembered as failed, a sprite whose picture size is known is handed out
// without its picture (it draws nothing until the picture arrives), a clip
// is handed out without samples (silent until they arrive), and a scene
// change waits only for the files not marked late. Natively nothing is ever
// pending. Paths are compared in their lexically normal form
// ("/gen/sprites/a.png").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace th {

/// A file on its way, as whoever brings it describes it.
struct PendingFile {
    std::string path;
    int width = 0;  // a picture's size in pixels (0: not known)
    int height = 0;
    bool late = false;  // a scene that names it may start before it is here
};

/// Marks `paths` as on their way (no sizes, not late).
void markFilesPending(const std::vector<std::string>& paths);
/// Marks `files` as on their way.
void markFilesPending(const std::vector<PendingFile>& files);
/// Marks `paths` as arrived: on disk from now on.
void markFilesArrived(const std::vector<std::string>& paths);
/// Whether `path` is on its way.
bool filePending(std::string_view path);
/// Whether `path` is on its way and a scene that names it waits for it
/// (not marked late).
bool fileAwaited(std::string_view path);
/// The size of the picture `path` while it is on its way; false when it is
/// not pending or its size was not given.
bool pendingPictureSize(std::string_view path, int& width, int& height);
/// How many files are on their way.
std::size_t pendingFileCount();
/// Told by whoever holds the game back until files arrive (a scene change
/// waiting for its next scene's files).
void noteFilesAwaited();
/// Whether noteFilesAwaited() was called since the last call here.
bool takeFilesAwaited();

}  // namespace th
