// Which menu object a handle gives on Qt: the menu's own temporary one.
#include "ui/CMenu.h"

namespace ui_internal {
CMenu* TemporaryMenuObject(HMENU hMenu);
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    return ui_internal::TemporaryMenuObject(hMenu);
}
