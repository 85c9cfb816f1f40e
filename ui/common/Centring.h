// Where a window goes that is centred over an area (inside the bindings): the one
// computation both windowing bindings use; each finds the rectangles its own way.
#pragma once

#include "ui/WinUser.h"

namespace ui_common {

// The top-left corner of a cx by cy window centred over the area (the owner's window,
// else the screen's work area), then moved as little as needed to lie within the work
// area when one is given. Rectangles exclude their right and bottom edges.
POINT CentredOrigin(const RECT& area, LONG cx, LONG cy, const RECT* pWork);

} // namespace ui_common
