/*
 * Centres by halving the space left over, then clamps into the work area: an area of 0 to 800 and
 * cx 300 give x 250, and a work area ending at 500 makes it 200.
 */
#include "ui/common/Centring.h"

#include <algorithm>

namespace ui_common {

POINT CentredOrigin(const RECT& area, LONG cx, LONG cy, const RECT* pWork) {
    LONG x = area.left + (area.right - area.left - cx) / 2;
    LONG y = area.top + (area.bottom - area.top - cy) / 2;
    if (pWork) {
        x = std::max(pWork->left, std::min(x, pWork->right - cx));
        y = std::max(pWork->top, std::min(y, pWork->bottom - cy));
    }
    return POINT{x, y};
}

} // namespace ui_common
