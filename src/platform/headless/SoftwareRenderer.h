// SoftwareRenderer: draws a DrawList into a Bitmap on the CPU. The headless
// backend draws its frames with it, and frame captures of both backends use
// it (at a multiple of the screen resolution when asked), so a capture shows
// the same layout whichever backend ran.
//
// Sampling is nearest-texel at pixel centres (a pixel belongs to a shape
// when its centre does), blending is straight-alpha
// "over" in 8-bit integers, so results are exact and repeatable.
#pragma once

#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawList.h"

namespace th {

/// Draws `list` into `target`, which must be (list.width × scale) by
/// (list.height × scale) pixels; clears it to the list's clear colour first.
void rasterize(const DrawList& list, Bitmap& target, int scale = 1);

/// The same into a new bitmap of the right size (scale 1 to 16).
Bitmap rasterize(const DrawList& list, int scale = 1);

}  // namespace th
