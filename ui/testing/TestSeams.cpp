/*
 * Each setter moves the test's function into the binding's hook, so {} clears it. Test controls
 * are made through the ordinary control path with no parent or dialog, and destroyed together with
 * their records.
 */
#include "ui/testing/TestSeams.h"

#include "ui/qt/Controls.h"
#include "ui/qt/Window.h"

void SetMessageSpy(std::function<void(const SpiedMessage&)> spy) {
    ui_internal::MessageSpyHook() = std::move(spy);
}

void SetBoxResponder(std::function<int(const BoxCall&)> responder) {
    ui_internal::BoxResponderHook() = std::move(responder);
}

void SetFileDialogResponder(std::function<BOOL(CString& path)> responder) {
    ui_internal::FileDialogResponderHook() = std::move(responder);
}

HWND CreateTestControl(LPCSTR lpClassName, int nCtrlId, BOOL bVisible, DWORD dwStyle) {
    // Visibility comes from bVisible alone; a WS_VISIBLE bit in dwStyle is dropped when bVisible
    // is FALSE.
    dwStyle = (dwStyle & ~WS_VISIBLE) | (bVisible ? WS_VISIBLE : 0);
    HWND hWnd = ui_internal::CreateControl(nullptr, nullptr, lpClassName, dwStyle, 0, nCtrlId,
                                           std::string(), nullptr);
    if (bVisible)
        ui_internal::FindWindowRecord(hWnd)->widget->show();
    return hWnd;
}

void DestroyTestControl(HWND hWnd) {
    ui_internal::DestroyWindowAndRecord(hWnd);
}
