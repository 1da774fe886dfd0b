// Recorder: turns the running game into numbered screen pictures, one per
// frame, "frame_<frame number>.png". While it records, every frame advances
// the game clock by 1 / frameRate seconds, so each picture stands for the
// same slice of game time however long the capture takes. Started by the
// author's setting or by Left Control + R; once on, it stays on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"

class Recorder : public th::Component {
public:
    // --- fields, in data order -----------------------------------------------
    int scale = 1;                 // each picture is this many times the screen's resolution
    int frameRate = 30;            // frames per second of game time while recording (0: real time)
    bool enableRecording = false;  // recording is on

    /// Switches recording on and sets the clock's capture frame rate to frameRate.
    void StartRecording();

    /// The picture file of a frame: "frame_" + number + ".png".
    static std::string frameFileName(std::int64_t frame);

    void start() override;
    /// Left Control + R held: StartRecording.
    void update() override;
    /// While recording: captures this frame's screen.
    void lateUpdate() override;
};
