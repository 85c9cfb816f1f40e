// The windowing interface of the terminal binding on Windows. It stands in for
// ui/WinUser.h (this folder comes first on the include path of everything built against
// the terminal binding), and the build defines NOUSER, so <windows.h> declares nothing
// of the system's windowing services: the device jobs' SendMessageA and MessageBoxA
// are the binding's own, and nothing can reach the system's by mistake. The handles
// and base types are the system's (through kernel/WinTypes.h); the values below are
// the system's values.
#pragma once

#include "kernel/WinTypes.h"

#ifndef NOUSER
#error "the terminal binding is built with NOUSER"
#endif

constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(MAKELONG(lo, hi));
}

// Messages the shared window code sends or routes.
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// Progress bars.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_GETPOS = WM_USER + 8;

// Message boxes.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_TYPEMASK = 0x0F;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr int IDOK = 1;

// The progress bar's messages reach the terminal's progress line; other windows do
// not exist (0).
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// A report (error icon) or a notice, written to stderr; see ui/console/CConsole.h.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
BOOL IsWindow(HWND hWnd);
