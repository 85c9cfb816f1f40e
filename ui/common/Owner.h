// Which window owns a dialog or a file dialog (inside the bindings): the same choice on
// every platform, on top of each binding's own idea of a top-level window.
#pragma once

#include "ui/WinUser.h"

class CWnd;

namespace ui_common {

// The top-level window that holds the window (the window itself when it is one); NULL
// for no window. Each windowing binding gives its own.
HWND TopLevelOf(HWND hWnd);

// The parent's top-level window, else the application's main window's; never pSelf's
// own (a main window does not own itself). NULL when there is neither.
HWND OwnerFor(const CWnd* pParent, const CWnd* pSelf = nullptr);

} // namespace ui_common
