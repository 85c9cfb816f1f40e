/*
 * Keeps a registry of menus keyed by handles made up here. Each slot owns the Menu record and, on
 * demand, one CMenu wrapper for it. The Win32-style functions below look up the record by handle
 * and fail softly when it is unknown. A window's system menu is created on first use with the
 * default entries. ShowSystemMenu turns the record into a QMenu popup and sends the chosen command
 * only after the popup has closed.
 */
#include <QAction>
#include <QMenu>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "ui/CMenu.h"
#include "ui/qt/Handles.h"
#include "ui/qt/Window.h"

namespace ui_internal {

namespace {

struct MenuSlot {
    Menu menu;
    std::unique_ptr<CMenu> pTemporary;
};

std::unordered_map<HMENU, std::unique_ptr<MenuSlot>>& Menus() {
    static std::unordered_map<HMENU, std::unique_ptr<MenuSlot>> menus;
    return menus;
}

} // namespace

std::vector<MenuItem> DefaultSystemMenuItems() {
    // The entries are SC_MOVE and SC_CLOSE; & marks the accelerator letter.
    return {{MF_STRING, SC_MOVE, "&Verschieben"}, {MF_STRING, SC_CLOSE, "&Schließen"}};
}

Menu* FindMenuRecord(HMENU hMenu) {
    auto it = Menus().find(hMenu);
    return it == Menus().end() ? nullptr : &it->second->menu;
}

HMENU CreateMenuRecord(HWND hOwner) {
    // Handles step by 4 from 0x2000: the first is 0x2004, the next 0x2008. They are never reused
    // within a run.
    static std::uintptr_t next = 0x2000;
    next += 4;
    HMENU hMenu = reinterpret_cast<HMENU>(next);
    auto pSlot = std::make_unique<MenuSlot>();
    pSlot->menu.hMenu = hMenu;
    pSlot->menu.hOwner = hOwner;
    Menus()[hMenu] = std::move(pSlot);
    return hMenu;
}

void DestroyMenuRecord(HMENU hMenu) {
    auto it = Menus().find(hMenu);
    if (it == Menus().end())
        return;
    // The slot is moved out before erasing, so the wrapper lives until this function ends. Its
    // m_hMenu is cleared so it no longer refers to the erased handle; then it is destroyed with
    // the slot.
    std::unique_ptr<MenuSlot> pSlot = std::move(it->second);
    Menus().erase(it);
    if (pSlot->pTemporary)
        pSlot->pTemporary->m_hMenu = nullptr;
}

CMenu* TemporaryMenuObject(HMENU hMenu) {
    auto it = Menus().find(hMenu);
    if (it == Menus().end())
        return nullptr;
    // There is at most one wrapper per handle, created on the first request and owned by the slot.
    if (!it->second->pTemporary) {
        it->second->pTemporary = std::make_unique<CMenu>();
        it->second->pTemporary->m_hMenu = hMenu;
    }
    return it->second->pTemporary.get();
}

void ShowSystemMenu(HWND hWnd, const QPoint& globalPos) {
    // Asking without revert creates the system menu if needed, so pMenu is null only for an
    // unknown window.
    HMENU hMenu = GetSystemMenu(hWnd, FALSE);
    Menu* pMenu = FindMenuRecord(hMenu);
    if (!pMenu)
        return;
    QMenu popup;
    for (const MenuItem& item : pMenu->items) {
        if (item.nFlags & MF_SEPARATOR) {
            popup.addSeparator();
            continue;
        }
        QAction* pAction = popup.addAction(QString::fromUtf8(item.strText.c_str()));
        pAction->setData(item.nID);
        pAction->setEnabled((item.nFlags & (MF_GRAYED | MF_DISABLED)) == 0);
        if (item.nFlags & MF_CHECKED) {
            pAction->setCheckable(true);
            pAction->setChecked(true);
        }
    }
    UINT nChosen = 0;
    // nChosen stays 0 when the popup is dismissed without a choice.
    QObject::connect(&popup, &QMenu::triggered,
                     [&nChosen](QAction* pAction) { nChosen = pAction->data().toUInt(); });
    popup.exec(globalPos);
    // The command goes to the window once the menu has closed, as the platform does.
    if (nChosen != 0 && IsWindow(hWnd))
        SendMessageA(hWnd, WM_SYSCOMMAND, nChosen, 0);
}

} // namespace ui_internal

using namespace ui_internal;

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    Window* w = FindWindowRecord(hWnd);
    if (!w)
        return nullptr;
    // Reverting resets the entries of an existing system menu to the default and returns NULL, as
    // the platform does.
    if (bRevert) {
        if (Menu* pMenu = FindMenuRecord(w->hSysMenu))
            pMenu->items = DefaultSystemMenuItems();
        return nullptr;
    }
    // A handle that no longer has a record, for example after DestroyMenuRecord, is replaced by a
    // new system menu.
    if (!FindMenuRecord(w->hSysMenu)) {
        w->hSysMenu = CreateMenuRecord(hWnd);
        FindMenuRecord(w->hSysMenu)->items = DefaultSystemMenuItems();
    }
    return w->hSysMenu;
}

BOOL IsMenu(HMENU hMenu) {
    return FindMenuRecord(hMenu) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    Menu* pMenu = FindMenuRecord(hMenu);
    if (!pMenu)
        return FALSE;
    // A separator is stored with id 0 and no text; a null text becomes an empty string.
    if (uFlags & MF_SEPARATOR)
        pMenu->items.push_back({uFlags, 0, std::string()});
    else
        pMenu->items.push_back({uFlags, static_cast<UINT>(uIDNewItem), lpNewItem ? lpNewItem : ""});
    return TRUE;
}

int GetMenuItemCount(HMENU hMenu) {
    Menu* pMenu = FindMenuRecord(hMenu);
    return pMenu ? static_cast<int>(pMenu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    Menu* pMenu = FindMenuRecord(hMenu);
    if (!pMenu || nPos < 0 || nPos >= static_cast<int>(pMenu->items.size()))
        return 0xFFFFFFFFu;
    return pMenu->items[static_cast<std::size_t>(nPos)].nID;
}

int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
    Menu* pMenu = FindMenuRecord(hMenu);
    if (!pMenu)
        return 0;
    const MenuItem* pItem = nullptr;
    // By position, separators count as items. By command, they are skipped, so an id of 0 never
    // matches one.
    if (flags & MF_BYPOSITION) {
        if (uIDItem < pMenu->items.size())
            pItem = &pMenu->items[uIDItem];
    } else {
        for (const MenuItem& item : pMenu->items) {
            if (!(item.nFlags & MF_SEPARATOR) && item.nID == uIDItem) {
                pItem = &item;
                break;
            }
        }
    }
    if (!pItem)
        return 0;
    int n = static_cast<int>(pItem->strText.size());
    // With no buffer or a non-positive size, the full length is returned. Otherwise the text is
    // cut to cchMax - 1 characters and terminated: a 10-character text with cchMax 5 copies 4
    // characters and returns 4.
    if (lpString && cchMax > 0) {
        n = std::min(n, cchMax - 1);
        std::memcpy(lpString, pItem->strText.data(), static_cast<std::size_t>(n));
        lpString[n] = '\0';
    }
    return n;
}
