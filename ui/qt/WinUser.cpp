// The free functions of the windowing interface.
#include "ui/WinUser.h"

#include <QApplication>
#include <QScreen>
#include <cstring>

#include "ui/CWnd.h"
#include "ui/qt/DefWindowProc.h"
#include "ui/qt/Window.h"

using namespace ui_internal;

// Goes to the attached object's WindowProc when there is one, otherwise to the default procedure;
// an unknown handle gives 0 and the spy sees nothing.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindowRecord(hWnd);
    if (!w)
        return 0;
    SpyMessage(*w, Msg, wParam, lParam);
    if (w->pAttached)
        return w->pAttached->WindowProc(Msg, wParam, lParam);
    return DefaultWindowProc(*w, Msg, wParam, lParam);
}

BOOL IsWindow(HWND hWnd) {
    return FindWindowRecord(hWnd) != nullptr;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    Window* w = FindWindowRecord(hWnd);
    if (!w)
        return FALSE;
    // The spy sees the call as WM_SHOWWINDOW, though nothing passes through SendMessageA.
    SpyMessage(*w, WM_SHOWWINDOW, static_cast<WPARAM>(nCmdShow), 0);
    QWidget* p = w->widget;
    // Taken before the switch, so the previous visibility is returned; isHidden is false for a
    // widget not explicitly hidden, even inside a hidden dialog.
    BOOL bWasVisible = !p->isHidden();
    switch (nCmdShow) {
    case SW_HIDE:
        p->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        p->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        p->showMaximized();
        break;
    case SW_RESTORE:
        p->showNormal();
        break;
    // Every other command, SW_SHOW and SW_SHOWNORMAL among them, just shows the widget in its
    // current state.
    default:
        p->show();
        break;
    }
    return bWasVisible;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    Window* w = FindWindowRecord(hWnd);
    if (!w)
        return FALSE;
    SpyMessage(*w, WM_ENABLE, static_cast<WPARAM>(bEnable ? TRUE : FALSE), 0);
    // Read before the change, so it reports the state being replaced.
    BOOL bWasDisabled = !IsWindowEnabled(hWnd);
    w->widget->setEnabled(bEnable != FALSE);
    return bWasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd) {
    Window* w = FindWindowRecord(hWnd);
    if (!w)
        return FALSE;
    QWidget* p = w->widget;
    // A control's own state, as the platform keeps it, whatever its dialog's state.
    return p->isWindow() ? p->isEnabled() : p->isEnabledTo(p->parentWidget());
}

BOOL IsWindowVisible(HWND hWnd) {
    Window* w = FindWindowRecord(hWnd);
    return w && w->widget->isVisible();
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!IsWindow(hWnd))
        return FALSE;
    // Succeeds only when the window's handler returns nonzero for WM_SETTEXT.
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (!lpString || nMaxCount <= 0)
        return 0;
    // Emptied first so the buffer holds a string even when the handle is unknown and nothing
    // writes to it.
    lpString[0] = '\0';
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window* w = FindWindowRecord(hDlg);
    if (!w)
        return nullptr;
    // Looks only at direct children, in registration order; with duplicate ids, the first one
    // wins.
    for (HWND hChild : w->children) {
        Window* c = FindWindowRecord(hChild);
        if (c && c->nCtrlId == nIDDlgItem)
            return hChild;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    Window* w = FindWindowRecord(hWnd);
    return w ? w->nCtrlId : 0;
}

HWND GetParent(HWND hWnd) {
    Window* w = FindWindowRecord(hWnd);
    // A parent whose window has gone gives nullptr rather than its stale handle.
    return w && FindWindowRecord(w->hParent) ? w->hParent : nullptr;
}

BOOL IsIconic(HWND hWnd) {
    Window* w = FindWindowRecord(hWnd);
    return w && w->widget->isMinimized();
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    Window* w = FindWindowRecord(hWnd);
    if (!w || !lpRect)
        return FALSE;
    lpRect->left = 0;
    lpRect->top = 0;
    // The client area is the widget's whole size, with its origin at 0,0.
    lpRect->right = w->widget->width();
    lpRect->bottom = w->widget->height();
    return TRUE;
}

HWND GetFocus() {
    // Gives nullptr when nothing has focus or the focused widget carries no live handle.
    return FindHandle(QApplication::focusWidget());
}

HWND SetFocus(HWND hWnd) {
    HWND hPrevious = GetFocus();
    if (Window* w = FindWindowRecord(hWnd))
        w->widget->setFocus(Qt::OtherFocusReason);
    return hPrevious;
}

// Only icon and screen sizes are answered; every other index gives 0, and so does a screen query
// without a primary screen.
int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXSCREEN:
    case SM_CYSCREEN:
        if (QScreen* pScreen = QGuiApplication::primaryScreen()) {
            QRect r = pScreen->geometry();
            return nIndex == SM_CXSCREEN ? r.width() : r.height();
        }
        return 0;
    default:
        return 0;
    }
}
