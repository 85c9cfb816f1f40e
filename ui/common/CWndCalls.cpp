// A window object's thin calls on its handle, the same on both windowing platforms:
// each hands the handle to the free function of the same name.
#include "ui/CWnd.h"

#include <vector>

#include "ui/CMenu.h"
#include "ui/CWinApp.h"

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

void CWnd::SetWindowText(LPCSTR lpszString) {
    ::SetWindowTextA(m_hWnd, lpszString);
}

// Asks for the length first and makes room for one more char, the terminator. For "Abc" n is 3 and
// the buffer holds 4. The string is then built from the count that GetWindowTextA returns, which
// may be less than the length it asked for.
void CWnd::GetWindowText(CString& rString) const {
    int n = static_cast<int>(::SendMessageA(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1, '\0');
    n = ::GetWindowTextA(m_hWnd, buffer.data(), n + 1);
    rString = CString(buffer.data(), n);
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}

// A null caption takes the application's name, which AfxGetApp fills from UiProgramName when it is
// unset. The caption stays null when that name is empty.
int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    if (!lpszCaption)
        lpszCaption = AfxGetApp()->m_pszAppName;
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

// When the call fails, a non-null rectangle is zeroed so the caller never reads what was there
// before.
void CWnd::GetClientRect(LPRECT lpRect) const {
    if (!::GetClientRect(m_hWnd, lpRect) && lpRect)
        *lpRect = RECT{0, 0, 0, 0};
}
