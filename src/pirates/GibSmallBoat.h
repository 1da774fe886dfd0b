// GibSmallBoat: the wreckage of a sunk pirate. At start it makes one piece
// per sprite, turned at random; the pieces drift apart (a step per 1/60 s
// of play that shrinks with the wreck's age), then fade, and the wreck destroys them
// and itself. It stands still while the game is not in Playing mode.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"

namespace th {
struct Sprite;
}

class GibSmallBoat : public th::Component {
public:
    // --- fields, in data order ------------------------------------------------
    std::vector<const th::Sprite*> gibSprites;  // one piece of wreckage per sprite
    float speed = 0.0015f;                      // drift factor: world units per 1/60 s frame per second of life left
    float lifeTime = 3;                         // drift time scale, seconds
    float fadeTime = 2;                         // length of the fade at the end, seconds
    std::vector<th::Ref<th::GameObject>> gibs;  // the pieces made at start
    float lifeStart = 0;                        // level time the wreck was made, seconds
    float lifeEnd = 0;                          // level time the drift ended and the fade began; 0 while drifting

    void start() override;
    void update() override;
};
