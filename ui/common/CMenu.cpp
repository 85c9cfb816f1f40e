// A menu object on every windowing platform: the calls on its handle. Which object a
// handle gives (FromHandle) is each binding's.
#include "ui/CMenu.h"

#include <vector>

CMenu::CMenu() : m_hMenu(nullptr) {}
CMenu::~CMenu() = default;

// A null or destroyed menu is refused, and m_hMenu keeps its earlier handle.
BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || !IsMenu(hMenu))
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU hMenu = m_hMenu;
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

UINT CMenu::GetMenuItemCount() const {
    int n = ::GetMenuItemCount(m_hMenu);
    // A negative result from the system call becomes 0xFFFFFFFF.
    return n < 0 ? 0xFFFFFFFFu : static_cast<UINT>(n);
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // The first call, with no buffer, only measures the length; the buffer gets one extra byte for
    // the terminating null, e.g. length 5 gives 6 bytes.
    int n = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::vector<char> buffer(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    n = ::GetMenuStringA(m_hMenu, nIDItem, buffer.data(), static_cast<int>(buffer.size()), nFlags);
    // A result of zero or less leaves rString empty, while the raw result is still returned.
    rString = CString(buffer.data(), n > 0 ? n : 0);
    return n;
}
