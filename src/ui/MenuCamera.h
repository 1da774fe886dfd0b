// MenuCamera: glides the menu scene's camera to a place and zoom level, so
// that the world drawn behind a menu (the avatar, for one) is framed while
// that menu is shown. It sits on the main camera's scene object, moves that
// object and drives the main camera's orthographic size. Moves run on real
// time unless useScaledTime is set, so they go on while the game is frozen.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace th {
class Camera;
}

class MenuCamera : public th::Component {
public:
    // --- fields, in data order -------------------------------------------------
    th::Ref<th::Camera> mainCamera;  // whose orthographic size is driven; the scene's main camera
    th::Vec3 homePos;                // the object's position before its first frame
    float homeSize = 5;              // the main camera's orthographic size before its first frame
    th::Vec3 fromPos, toPos;         // start and end of the present move
    float fromSize = 5, toSize = 5;  // start and end orthographic size of the present move
    bool done = true;                // no move is running
    float startTime = 0;             // clock reading at the start of the move, seconds
    float duration = 1;              // seconds of the present move
    bool useScaledTime = false;      // time moves by level time when true, by real time when false

    // --- operations ---------------------------------------------------------------
    /// Starts a move from wherever the camera is now to `pos` and `size`
    /// over `duration` seconds, replacing a move under way.
    void Goto(th::Vec3 pos, float size, float duration);
    /// Goes back to the home place and size over `duration` seconds.
    void Return(float duration);

    // --- hooks ------------------------------------------------------------------------
    /// Takes the main camera and the home place and size.
    void start() override;
    /// Advances a running move; it ends exactly at its target on the first
    /// frame at which more than `duration` seconds have passed.
    void update() override;

private:
    /// Takes the home place once (before the first frame, or at the first
    /// Goto when a menu opens before that).
    void takeHome();
    float now() const;
    float cameraSize() const;
    void apply(th::Vec3 pos, float size);

    bool homeTaken_ = false;
};
