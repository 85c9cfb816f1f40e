// The free functions of the windowing interface on a terminal. The binding's windows are
// the progress bars, one per port; a message to one goes through the object attached to
// it, if any, as on the other platforms. A box belongs to the port of the calling thread.
#include "ui/WinUser.h"

#include "ui/CWnd.h"
#include "ui/console/CConsole.h"

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    CConsole& console = CConsole::Get();
    if (!IsWindow(hWnd))
        return 0;
    if (CWnd* pAttached = console.AttachedProgress(hWnd))
        return pAttached->WindowProc(Msg, wParam, lParam);
    return console.ProgressMessage(hWnd, Msg, wParam, lParam);
}

int MessageBoxA(HWND /*hWnd*/, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    return CConsole::Get().ShowBox(lpText, lpCaption, uType);
}

BOOL IsWindow(HWND hWnd) {
    return hWnd != nullptr && CConsole::Get().IsProgressWindow(hWnd);
}
