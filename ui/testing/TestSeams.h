// Test-only hooks into the windowing binding on Qt. Every seam is off unless a test
// turns it on; the program never links this (korvanto_ui_testing).
#pragma once

#include "ui/qt/Seams.h"

// Sees every message that goes through SendMessageA (and so CWnd::SendMessage and the
// control classes) to a window or control, before it is handled. CWnd::ShowWindow,
// EnableWindow and SetWindowText are seen as WM_SHOWWINDOW (wParam the nCmdShow),
// WM_ENABLE (wParam the flag) and WM_SETTEXT (lParam the text). nCtrlId is 0 for a
// dialog window. {} turns the spy off.
void SetMessageSpy(std::function<void(const SpiedMessage&)> spy);

// Answers message boxes. Called while the real box is open, from inside its own loop
// (so the responder may click other windows, even start nested runs); the box then
// closes with the returned id. {} turns it off.
void SetBoxResponder(std::function<int(const BoxCall&)> responder);

// Answers file dialogs. Called while the real dialog is open: TRUE confirms it with
// `path` (the dialog's initial choice is passed in), FALSE cancels it.
void SetFileDialogResponder(std::function<BOOL(CString& path)> responder);

// A standalone control for tests without a dialog: class "msctls_progress32",
// "BUTTON" (a style such as BS_AUTOCHECKBOX picks the kind), "EDIT", "STATIC".
HWND CreateTestControl(LPCSTR lpClassName, int nCtrlId, BOOL bVisible, DWORD dwStyle = 0);
void DestroyTestControl(HWND hWnd);
