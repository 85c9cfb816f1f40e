// The hooks through which tests see and answer the binding (inside the binding). Every
// hook is empty unless the test-only library (ui/testing/) fills it; the program never
// does, and never links that library.
#pragma once

#include <functional>

#include "kernel/CString.h"
#include "ui/WinUser.h"

// A message on its way to a window or control (see ui/testing/TestSeams.h).
struct SpiedMessage {
    HWND hWnd;
    int nCtrlId;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message box about to be answered (see ui/testing/TestSeams.h).
struct BoxCall {
    HWND hOwner; // the top-level owner, NULL for none
    CString text;
    CString caption;
    UINT type;
};

namespace ui_internal {

// The hooks themselves.
std::function<void(const SpiedMessage&)>& MessageSpyHook();
std::function<int(const BoxCall&)>& BoxResponderHook();
std::function<BOOL(CString&)>& FileDialogResponderHook();

// Copies, so that a hook may replace itself while it runs.
std::function<int(const BoxCall&)> CurrentBoxResponder();
std::function<BOOL(CString&)> CurrentFileDialogResponder();

} // namespace ui_internal
