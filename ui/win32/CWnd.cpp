// A window object on Win32: bound by our procedure in front of the window's own; the
// default handling is the window's own procedure (its calls on the handle are
// ui/common/CWndCalls.cpp).
#include "ui/CWnd.h"

#include "ui/win32/WindowBinding.h"

using namespace ui_win32;

CWnd::~CWnd() {
    if (m_hWnd)
        UnbindWindow(m_hWnd, this);
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd || !IsWindow(hWnd))
        return nullptr;
    CWnd* pWnd = BoundObject(hWnd);
    return pWnd ? pWnd : TemporaryObject(hWnd);
}

BOOL CWnd::Attach(HWND hWndNew) {
    if (!BindWindow(hWndNew, this))
        return FALSE;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd)
        UnbindWindow(hWnd, this);
    m_hWnd = nullptr;
    return hWnd;
}

// The window's own procedure (for a dialog the system's dialog handling, for a
// control its class's), else the system's default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC pfnOwn = OwnProcedure(m_hWnd);
    if (pfnOwn)
        return ::CallWindowProcA(pfnOwn, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}
