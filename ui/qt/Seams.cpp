/*
 * Holds the test hooks as function-local statics, which are empty until something fills them.
 * SpyMessage reports a message to the spy hook when one is set. The Current functions return
 * copies of the responders, so a hook may replace itself while it runs.
 */
#include "ui/qt/Seams.h"

#include "ui/qt/Window.h"

namespace ui_internal {

std::function<void(const SpiedMessage&)>& MessageSpyHook() {
    static std::function<void(const SpiedMessage&)> spy;
    return spy;
}

std::function<int(const BoxCall&)>& BoxResponderHook() {
    static std::function<int(const BoxCall&)> responder;
    return responder;
}

std::function<BOOL(CString&)>& FileDialogResponderHook() {
    static std::function<BOOL(CString&)> responder;
    return responder;
}

void SpyMessage(const Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
    // The emptiness check skips the copy when no spy is set.
    if (!MessageSpyHook())
        return;
    // The hook is copied before it is called, so it may replace or clear itself while running.
    auto spy = MessageSpyHook();
    spy(SpiedMessage{w.hWnd, w.nCtrlId, message, wParam, lParam});
}

std::function<int(const BoxCall&)> CurrentBoxResponder() {
    return BoxResponderHook();
}

std::function<BOOL(CString&)> CurrentFileDialogResponder() {
    return FileDialogResponderHook();
}

} // namespace ui_internal
