/*
 * Picks the owning top-level window: the parent's if one is given, else the main window's unless
 * that is the caller itself.
 */
#include "ui/common/Owner.h"

#include "ui/CWinApp.h"

namespace ui_common {

HWND OwnerFor(const CWnd* pParent, const CWnd* pSelf) {
    if (pParent)
        return TopLevelOf(pParent->m_hWnd);
    const CWnd* pMain = AfxGetApp()->m_pMainWnd;
    if (pMain && pMain != pSelf)
        return TopLevelOf(pMain->m_hWnd);
    return nullptr;
}

} // namespace ui_common
