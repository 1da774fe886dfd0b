// Queries about the pointer and the selected element, as game code asks
// them ("is the tap on a button?", "which control did the player press
// last?"). Answers come from the current frame's input and the widgets as
// laid out for this frame.
#pragma once

namespace th {

class GameObject;

class EventSystem {
public:
    /// True when pointer `pointerId` (−1 the mouse, else a finger id of this
    /// frame's touches) is over a raycast-target widget of a shown canvas.
    static bool isPointerOverGameObject(int pointerId = -1);
    /// The selected element: the control last pressed (nullptr after a press
    /// on nothing selectable, or when it was destroyed).
    static GameObject* currentSelectedGameObject();
    static void setSelectedGameObject(GameObject* object);
};

}  // namespace th
