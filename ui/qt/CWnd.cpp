// A window object on Qt: bound to the window record behind its handle (its calls on the
// handle are ui/common/CWndCalls.cpp, its default handling DefWindowProc.cpp).
#include "ui/CWnd.h"

#include "ui/qt/Window.h"

using namespace ui_internal;

CWnd::~CWnd() {
    Window* w = FindWindowRecord(m_hWnd);
    if (w && w->pAttached == this)
        w->pAttached = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    Window* w = FindWindowRecord(hWnd);
    if (!w)
        return nullptr;
    if (w->pAttached)
        return w->pAttached;
    if (!w->pTemporary) {
        w->pTemporary = std::make_unique<CWnd>();
        w->pTemporary->m_hWnd = hWnd;
    }
    return w->pTemporary.get();
}

BOOL CWnd::Attach(HWND hWndNew) {
    Window* w = FindWindowRecord(hWndNew);
    if (!w || (w->pAttached && w->pAttached != this))
        return FALSE;
    w->pAttached = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    Window* w = FindWindowRecord(hWnd);
    if (w && w->pAttached == this)
        w->pAttached = nullptr;
    m_hWnd = nullptr;
    return hWnd;
}
