// The windowing interface of the terminal binding on Windows. It stands in for
// ui/WinUser.h (this folder comes first on the include path of everything built against
// the terminal binding), and the build defines NOUSER, so <windows.h> declares nothing
// of the system's windowing services: the device jobs' SendMessageA and MessageBoxA
// are the binding's own, and nothing can reach the system's by mistake. The handles
// and base types are the system's (through kernel/WinTypes.h); the values are the
// system's values (ui/WinUserValues.h, shared with the Qt binding's header).
#pragma once

#include "kernel/WinTypes.h"

#ifndef NOUSER
#error "the terminal binding is built with NOUSER"
#endif

#include "ui/WinUserValues.h"

// The progress bar's messages reach the terminal's progress line; other windows do
// not exist (0).
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// A report (error icon) or a notice, written to stderr; see ui/console/CConsole.h.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
BOOL IsWindow(HWND hWnd);
