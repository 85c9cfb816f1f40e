/*
 * Dispatches a message by walking the map chain: the object's own map first, then each base map,
 * until an entry matches and its thunk runs.
 */
#include "ui/CCmdTarget.h"

#include "ui/WinUser.h"

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // Only a terminator entry, and no base map, so the walk ends here with nothing handled.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

namespace {

bool Matches(const AFX_MSGMAP_ENTRY& e, UINT message, WPARAM wParam) {
    if (e.nMessage != message)
        return false;
    if (message != WM_COMMAND)
        return true;
    DWORD w = static_cast<DWORD>(wParam);
    return e.nCode == HIWORD(w) && (e.nID & 0xFFFFu) == LOWORD(w);
}

} // namespace

BOOL CCmdTarget::DispatchMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        // Each entry list ends at nMessage 0; the first match wins, so a derived map's entry hides
        // a base map's entry for the same message.
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nMessage != 0; ++e) {
            if (Matches(*e, message, wParam)) {
                LRESULT result = e->pfnThunk(this, wParam, lParam);
                // pResult may be null when the caller needs no result; TRUE still reports the
                // message as handled.
                if (pResult)
                    *pResult = result;
                return TRUE;
            }
        }
    }
    return FALSE;
}
