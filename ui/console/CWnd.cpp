// A window object on a terminal: it can be bound to the binding's one window, the
// progress bar, and sends it messages. What else a window does has no terminal form.
#include "ui/CWnd.h"

#include "ui/console/CConsole.h"

CWnd::~CWnd() {
    Detach();
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    return IsWindow(hWnd) ? CConsole::Get().AttachedProgress() : nullptr;
}

BOOL CWnd::Attach(HWND hWndNew) {
    CWnd*& pAttached = CConsole::Get().AttachedProgress();
    if (!IsWindow(hWndNew) || (pAttached && pAttached != this))
        return FALSE;
    pAttached = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    CWnd*& pAttached = CConsole::Get().AttachedProgress();
    if (pAttached == this)
        pAttached = nullptr;
    m_hWnd = nullptr;
    return hWnd;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(m_hWnd))
        return 0;
    return CConsole::Get().ProgressMessage(message, wParam, lParam);
}
