/*
 * Keeps the registry from handle to Window record and ties each record's life to its widget.
 * RegisterWindow makes a handle, stores the record, appends it to the parent's children, tags the
 * widget with the handle and hooks the widget's destruction to ForgetWindow. ForgetWindow detaches
 * the objects, frees the system menu and unlinks the record from its parent.
 * DestroyWindowAndRecord tears a window down children first.
 */
#include "ui/qt/Window.h"

#include <QObject>
#include <unordered_map>

#include "ui/CWinApp.h"
#include "ui/CWnd.h"
#include "ui/qt/Handles.h"

namespace ui_internal {

namespace {

// Dynamic property through which FindHandle maps a widget back to its handle.
const char kHandleProperty[] = "korvantoHwnd";

std::unordered_map<HWND, std::unique_ptr<Window>>& Registry() {
    static std::unordered_map<HWND, std::unique_ptr<Window>> registry;
    return registry;
}

HWND NextHandle() {
    // Steps by 4 from 0x1000: the first handle is 0x1004, the next 0x1008; no handle is null or
    // handed out twice, so a stale one misses the registry.
    static std::uintptr_t next = 0x1000;
    next += 4;
    return reinterpret_cast<HWND>(next);
}

// The widget is going: its object no longer names a window, its menu goes with it.
void ForgetWindow(HWND hWnd) {
    auto it = Registry().find(hWnd);
    if (it == Registry().end())
        return;
    // Moved out before erasing, so the record stays alive while it is tidied and lookups of its
    // handle already fail.
    std::unique_ptr<Window> pWindow = std::move(it->second);
    Registry().erase(it);
    if (pWindow->pAttached) {
        pWindow->pAttached->m_hWnd = nullptr;
        // The main window's object no longer stands for a window.
        if (AfxGetApp()->m_pMainWnd == pWindow->pAttached)
            AfxGetApp()->m_pMainWnd = nullptr;
    }
    if (pWindow->pTemporary)
        pWindow->pTemporary->m_hWnd = nullptr;
    if (pWindow->hSysMenu)
        DestroyMenuRecord(pWindow->hSysMenu);
    // Erases only the first match, which keeps the order of the parent's remaining children.
    if (Window* pParent = FindWindowRecord(pWindow->hParent)) {
        auto& c = pParent->children;
        for (auto ci = c.begin(); ci != c.end(); ++ci) {
            if (*ci == hWnd) {
                c.erase(ci);
                break;
            }
        }
    }
}

} // namespace

HWND RegisterWindow(QWidget* pWidget, WindowKind kind, int nCtrlId, DWORD dwStyle, DWORD dwExStyle,
                    HWND hParent) {
    auto pWindow = std::make_unique<Window>();
    HWND hWnd = NextHandle();
    pWindow->hWnd = hWnd;
    pWindow->widget = pWidget;
    pWindow->kind = kind;
    pWindow->nCtrlId = nCtrlId;
    pWindow->dwStyle = dwStyle;
    pWindow->dwExStyle = dwExStyle;
    pWindow->hParent = hParent;
    Registry()[hWnd] = std::move(pWindow);
    if (Window* pParent = FindWindowRecord(hParent))
        pParent->children.push_back(hWnd);
    pWidget->setProperty(kHandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hWnd)));
    // Captures only the handle, so if the record is already gone, ForgetWindow finds nothing and
    // returns.
    QObject::connect(pWidget, &QObject::destroyed, [hWnd]() { ForgetWindow(hWnd); });
    return hWnd;
}

Window* FindWindowRecord(HWND hWnd) {
    if (!hWnd)
        return nullptr;
    auto it = Registry().find(hWnd);
    // A record whose guarded widget pointer has turned null counts as gone even before
    // ForgetWindow has run.
    if (it == Registry().end() || !it->second->widget)
        return nullptr;
    return it->second.get();
}

HWND FindHandle(const QWidget* pWidget) {
    if (!pWidget)
        return nullptr;
    QVariant v = pWidget->property(kHandleProperty);
    if (!v.isValid())
        return nullptr;
    HWND hWnd = reinterpret_cast<HWND>(v.value<quintptr>());
    // Checked against the registry, so a widget still carrying a forgotten handle gives nullptr.
    return FindWindowRecord(hWnd) ? hWnd : nullptr;
}

void DestroyWindowAndRecord(HWND hWnd) {
    Window* pWindow = FindWindowRecord(hWnd);
    if (!pWindow)
        return;
    QWidget* pWidget = pWindow->widget;
    // Children first, so that each record goes while its widget is still whole.
    std::vector<HWND> children = pWindow->children;
    for (HWND hChild : children)
        DestroyWindowAndRecord(hChild);
    ForgetWindow(hWnd);
    // The record is forgotten before the delete, so the destroyed signal finds nothing left to do.
    delete pWidget;
}

std::vector<HWND> GroupOf(HWND hCtrl) {
    Window* pCtrl = FindWindowRecord(hCtrl);
    Window* pDialog = pCtrl ? FindWindowRecord(pCtrl->hParent) : nullptr;
    if (!pDialog)
        return {};
    const std::vector<HWND>& c = pDialog->children;
    std::size_t i = 0;
    while (i < c.size() && c[i] != hCtrl)
        ++i;
    if (i == c.size())
        return {};
    // With children A(WS_GROUP), B, C(WS_GROUP), D: B gives {A,B} and D gives {C,D}; the first
    // child always opens a group, because the backward walk stops at index 0.
    auto starts = [&](std::size_t k) { return (FindWindowRecord(c[k])->dwStyle & WS_GROUP) != 0; };
    std::size_t start = i;
    while (start > 0 && !starts(start))
        --start;
    std::size_t end = i + 1;
    while (end < c.size() && !starts(end))
        ++end;
    return std::vector<HWND>(c.begin() + static_cast<std::ptrdiff_t>(start),
                             c.begin() + static_cast<std::ptrdiff_t>(end));
}

QString ToQString(LPCSTR psz) {
    // Null gives a null QString; text is read as UTF-8.
    return psz ? QString::fromUtf8(psz) : QString();
}

} // namespace ui_internal

namespace ui_common {

HWND TopLevelOf(HWND hWnd) {
    ui_internal::Window* pWindow = ui_internal::FindWindowRecord(hWnd);
    // Climbs parent links and stops below a parent whose record is gone, returning the last live
    // window; an unknown handle gives nullptr.
    while (pWindow && pWindow->hParent) {
        ui_internal::Window* pParent = ui_internal::FindWindowRecord(pWindow->hParent);
        if (!pParent)
            break;
        pWindow = pParent;
    }
    return pWindow ? pWindow->hWnd : nullptr;
}

} // namespace ui_common
