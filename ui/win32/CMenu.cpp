// Which menu object a handle gives on Win32: a temporary one, dropped once its menu
// has gone.
#include "ui/CMenu.h"

#include <map>
#include <memory>

namespace {

// Objects for menus nobody attached; dropped once their menu has gone.
CMenu* TemporaryMenuObject(HMENU hMenu) {
    static std::map<HMENU, std::unique_ptr<CMenu>> temporaries;
    for (auto it = temporaries.begin(); it != temporaries.end();)
        it = IsMenu(it->first) ? std::next(it) : temporaries.erase(it);
    std::unique_ptr<CMenu>& pMenu = temporaries[hMenu];
    if (!pMenu) {
        pMenu = std::make_unique<CMenu>();
        pMenu->m_hMenu = hMenu;
    }
    return pMenu.get();
}

} // namespace

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu || !IsMenu(hMenu))
        return nullptr;
    return TemporaryMenuObject(hMenu);
}
