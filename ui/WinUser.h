// Handles, values and free functions of the windowing interface the program is
// written against. Nothing here exposes a Qt type: the handles are opaque.
#pragma once

#include "kernel/WinTypes.h"

#ifdef _WIN32
// On Windows all of it is the system's own: <windows.h> (through kernel/WinTypes.h)
// and the common controls' messages (the progress bar's PBM_*).
#include <commctrl.h>
#else

struct HWND__;
typedef HWND__* HWND;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HMENU__;
typedef HMENU__* HMENU;
struct HDC__;
typedef HDC__* HDC;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;

typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t INT_PTR;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x;
    LONG y;
};

constexpr DWORD MAKELONG(int lo, int hi) {
    return static_cast<DWORD>((static_cast<DWORD>(lo) & 0xFFFFu) |
                              ((static_cast<DWORD>(hi) & 0xFFFFu) << 16));
}
#include "ui/WinUserValues.h"

// Sends a message to a window or control and returns the result of its handling.
// A handle that names no (longer existing) window gives 0.
//   BM_GETCHECK: BST_CHECKED or BST_UNCHECKED. BM_SETCHECK: sets the mark; never a click.
//   BM_CLICK: as a user's click (the auto state changes, BN_CLICKED reaches the parent).
//   PBM_SETRANGE: lParam MAKELPARAM(lower, upper), both read as unsigned 0..65535;
//   returns the previous range the same way. PBM_SETPOS: the position, clamped to the
//   range, shown at once; returns the previous position.
//   WM_SETICON / WM_GETICON: wParam ICON_BIG or ICON_SMALL, lParam the icon.
//   WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH: the window's text.
//   WM_ICONERASEBKGND: wParam a paint context; fills it with the window's background.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// No owner: runs its own loop, every other window stays usable. With an owner (its
// top-level window): the owner is disabled while the box is open. Returns IDOK ...
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

BOOL IsWindow(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);   // TRUE when it was visible before
BOOL EnableWindow(HWND hWnd, BOOL bEnable); // TRUE when it was disabled before
BOOL IsWindowEnabled(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
HWND GetParent(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
HWND SetFocus(HWND hWnd);
HWND GetFocus();

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
BOOL IsMenu(HMENU hMenu); // FALSE once the menu has gone
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
int GetMenuItemCount(HMENU hMenu);
UINT GetMenuItemID(HMENU hMenu, int nPos); // 0 for a separator, 0xFFFFFFFF outside
int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);

int GetSystemMetrics(int nIndex);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
// The program's own icon resource, shared and never destroyed; NULL when missing.
HICON LoadIconA(HINSTANCE hInstance, UINT nIDResource);

#endif // _WIN32
