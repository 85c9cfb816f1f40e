// A window object on a terminal: it can be bound to one of the binding's windows, the
// progress bars, and sends it messages. What else a window does has no terminal form.
#include "ui/CWnd.h"

#include "ui/console/CConsole.h"

CWnd::~CWnd() {
    Detach();
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    return IsWindow(hWnd) ? CConsole::Get().AttachedProgress(hWnd) : nullptr;
}

BOOL CWnd::Attach(HWND hWndNew) {
    if (!IsWindow(hWndNew))
        return FALSE;
    CWnd*& pAttached = CConsole::Get().AttachedProgress(hWndNew);
    if (pAttached && pAttached != this)
        return FALSE;
    pAttached = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (IsWindow(hWnd)) {
        CWnd*& pAttached = CConsole::Get().AttachedProgress(hWnd);
        if (pAttached == this)
            pAttached = nullptr;
    }
    m_hWnd = nullptr;
    return hWnd;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(m_hWnd))
        return 0;
    return CConsole::Get().ProgressMessage(m_hWnd, message, wParam, lParam);
}
