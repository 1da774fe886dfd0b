// CaptureOnFrame: writes one screen capture when the run reaches a frame,
// and can end the run then. For demos and checks of a scene in CI:
//   tarnhold --data data/samples --headless   (the sample writes its picture and quits)
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace th {

class CaptureOnFrame : public Component {
public:
    int frame = 30;                    // engine frame number to capture at
    std::string file = "capture.png";  // relative: inside the capture folder (MediaSystem::captureFolder)
    int superSize = 1;                 // multiple of the screen resolution
    bool headlessOnly = true;          // do nothing in a window
    bool quitAfter = false;            // end the run after the capture is written

    void lateUpdate() override;

private:
    bool done_ = false;
};

}  // namespace th
