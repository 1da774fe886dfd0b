// Building objects from scene and template data, and dumping them back.
//
// Scene file:    { "objects": [ OBJECT, ... ] }
// Template file: { "object": OBJECT }
// OBJECT:
//   { "name": "Boat", "id": "boat", "tag": "Enemy", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": z | [x, y, z] (degrees), "scale": [x, y, z],
//     "components": [ { "type": "SpriteRenderer", "enabled": true, "fields": { ... } } ],
//     "children": [ OBJECT, ... ] }
// or an instance of a template, with optional overrides of its root:
//   { "template": "templates/pawn.json", "name": ..., "position": ..., "rotation": ..., "scale": ...,
//     "active": ..., "set": { "ComponentType": { "field": value, ... } } }
// References inside a file name objects by "#id" ("id" is unique per file).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"

namespace th {

using Json = nlohmann::json;

struct BuildOptions {
    std::string file;  // for messages
    int scene = 0;     // scene handle the roots join
    GameObject* parent = nullptr;
    bool overridePose = false;  // place the root at position/rotation below
    Vec3 position;
    Quat rotation;
    bool wake = true;  // run awake/onEnable once built (false: only check)
};

/// Builds the objects of a scene file's "objects" array. Throws DataError.
std::vector<GameObject*> buildSceneObjects(const Json& scene, const BuildOptions& options);
/// Builds one object description (a template's "object"). Throws DataError.
GameObject* buildObject(const Json& object, const BuildOptions& options);

/// The registered state of an object and its descendants, in the object
/// format above (references inside the hierarchy as "#id", others as
/// {"$object": [index, generation]}).
Json dumpObject(const GameObject& object);

/// Reads a data file as JSON; throws DataError naming the file. A file
/// offered (offerDataFile) is taken instead of read again.
Json readDataFile(const std::string& relativePath);

/// The farthest a position in a data file may lie from the origin on an
/// axis, in world units: the bounds of the physics world, beyond which
/// colliders are switched off.
inline constexpr float kMaxSceneCoordinate = 1.0e6f;

/// The largest data file read (the largest shipped is under 100 kB). With
/// the depth limit (kMaxJsonDepth, checked before parsing) a file's parsed
/// tree stays under about 100 MiB whatever it holds.
inline constexpr std::size_t kMaxDataFileBytes = 4u << 20;

/// Hands over the contents of the data file at `fullPath`, parsed ahead
/// (by a worker, while a scene fades out): the next read of that file takes
/// them instead of reading and parsing it again. Main thread only.
void offerDataFile(const std::string& fullPath, Json contents);
/// Takes the contents offered for `fullPath`; false when none are.
bool takeOfferedDataFile(const std::string& fullPath, Json& out);
/// Drops whatever was offered and not taken.
void dropOfferedDataFiles();

}  // namespace th
