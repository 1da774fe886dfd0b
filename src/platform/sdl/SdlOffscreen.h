// Drawing a DrawList with SDL's own software renderer onto a surface, with
// no window and no display (or through the display's GL driver when there
// is one): the window backend's drawing path, made checkable against the
// headless rasteriser and against itself unbatched.
#pragma once

#include <string>

#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawList.h"

namespace th {

/// The list drawn by SDL's software renderer; an empty bitmap with `error`
/// set when SDL cannot make the surface or renderer. `batched` false draws
/// every command on its own, as the drawer did before it batched.
Bitmap drawWithSdlSoftware(const DrawList& list, std::string& error, bool batched = true);

/// The same through the display's accelerated renderer (a GL driver), into
/// a texture of a hidden window, read back; an empty bitmap with `error`
/// set when there is no display or no accelerated renderer.
Bitmap drawWithSdlAccelerated(const DrawList& list, std::string& error, bool batched = true);

}  // namespace th
