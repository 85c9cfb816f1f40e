/*
 * Ties window handles to CWnd objects by swapping each window's procedure for BoundWindowProc and
 * keeping the replaced one, which serves as default handling and is put back on unbind or at
 * WM_NCDESTROY. Unbound handles get owned temporary objects, made on demand and dropped once their
 * window is gone. Both maps are function-local statics with no locking.
 */
#include "ui/win32/WindowBinding.h"

#include "ui/common/Owner.h"

#include <map>
#include <memory>

#include "ui/CWinApp.h"

namespace ui_win32 {

namespace {

// pfnOwn is the procedure in place before binding.
struct Binding {
    CWnd* pWnd;
    WNDPROC pfnOwn;
};

// One user-interface thread: plain maps.
std::map<HWND, Binding>& Bindings() {
    static std::map<HWND, Binding> bindings;
    return bindings;
}

std::map<HWND, std::unique_ptr<CWnd>>& Temporaries() {
    static std::map<HWND, std::unique_ptr<CWnd>> temporaries;
    return temporaries;
}

LRESULT CALLBACK BoundWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

WNDPROC SetProcedure(HWND hWnd, WNDPROC pfn) {
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfn)));
}

// The last message a window gets: the tie goes, the object no longer names it, and
// the application's main window is cleared when it was this one.
LRESULT WindowGone(HWND hWnd, const Binding& binding, WPARAM wParam, LPARAM lParam) {
    // The own procedure handles WM_NCDESTROY first; only afterwards is it restored and the entry
    // erased, so the destructor's UnbindWindow later finds nothing.
    LRESULT result = CallWindowProcA(binding.pfnOwn, hWnd, WM_NCDESTROY, wParam, lParam);
    SetProcedure(hWnd, binding.pfnOwn);
    Bindings().erase(hWnd);
    binding.pWnd->m_hWnd = nullptr;
    CWinApp* pApp = AfxGetApp();
    if (pApp->m_pMainWnd == binding.pWnd)
        pApp->m_pMainWnd = nullptr;
    return result;
}

LRESULT CALLBACK BoundWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = Bindings().find(hWnd);
    if (it == Bindings().end())
        return DefWindowProcA(hWnd, message, wParam, lParam);
    // Copied because WindowGone erases the map entry.
    Binding binding = it->second;
    if (message == WM_NCDESTROY)
        return WindowGone(hWnd, binding, wParam, lParam);
    return binding.pWnd->WindowProc(message, wParam, lParam);
}

// Temporary objects of windows that have gone.
void DropStaleTemporaries() {
    auto& temporaries = Temporaries();
    for (auto it = temporaries.begin(); it != temporaries.end();) {
        // erase returns the next iterator, keeping the loop valid.
        if (IsWindow(it->first))
            ++it;
        else
            it = temporaries.erase(it);
    }
}

} // namespace

BOOL BindWindow(HWND hWnd, CWnd* pWnd) {
    if (!hWnd || !IsWindow(hWnd) || !pWnd)
        return FALSE;
    auto it = Bindings().find(hWnd);
    // Rebinding the same object succeeds unchanged; another object fails, so each handle has at
    // most one.
    if (it != Bindings().end())
        return it->second.pWnd == pWnd;
    Bindings()[hWnd] = Binding{pWnd, SetProcedure(hWnd, &BoundWindowProc)};
    return TRUE;
}

void UnbindWindow(HWND hWnd, CWnd* pWnd) {
    auto it = Bindings().find(hWnd);
    // Only the binding object can unbind; otherwise nothing happens.
    if (it == Bindings().end() || it->second.pWnd != pWnd)
        return;
    SetProcedure(hWnd, it->second.pfnOwn);
    Bindings().erase(it);
}

CWnd* BoundObject(HWND hWnd) {
    auto it = Bindings().find(hWnd);
    return it == Bindings().end() ? nullptr : it->second.pWnd;
}

WNDPROC OwnProcedure(HWND hWnd) {
    auto it = Bindings().find(hWnd);
    return it == Bindings().end() ? nullptr : it->second.pfnOwn;
}

CWnd* TemporaryObject(HWND hWnd) {
    DropStaleTemporaries();
    // operator[] inserts an empty pointer for a new handle; a live window keeps one temporary
    // across calls.
    std::unique_ptr<CWnd>& pTemporary = Temporaries()[hWnd];
    if (!pTemporary) {
        pTemporary = std::make_unique<CWnd>();
        pTemporary->m_hWnd = hWnd;
    }
    return pTemporary.get();
}

} // namespace ui_win32

namespace ui_common {

HWND TopLevelOf(HWND hWnd) {
    // GA_ROOT climbs parents to the top-level window.
    return hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr;
}

} // namespace ui_common
