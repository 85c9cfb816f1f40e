/*
 * Gives the Win32 program its name from the module file, its message loop, icon loading and entry
 * routine.
 */
#include "ui/CWinApp.h"

#include "ui/common/ProgramName.h"

std::string UiProgramName() {
    char szPath[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    // A path that fills the buffer gives an empty name; "C:\tools\korvanto.exe" gives "korvanto",
    // and a leading dot, as in ".x", is kept.
    std::string strName(szPath, n < MAX_PATH ? n : 0);
    std::size_t nSlash = strName.find_last_of("\\/:");
    if (nSlash != std::string::npos)
        strName.erase(0, nSlash + 1);
    std::size_t nDot = strName.rfind('.');
    if (nDot != std::string::npos && nDot > 0)
        strName.erase(nDot);
    return strName;
}

// The application's own loop, until a WM_QUIT.
int CWinApp::Run() {
    MSG msg;
    // GetMessageA returns -1 on error, so the loop ends on an error as well as on WM_QUIT.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(nIDResource));
}

// The arguments are the system's already (GetCommandLineA).
int AfxWinMain(int, char**) {
    CWinApp* pApp = AfxGetApp();
    // A failing InitApplication skips InitInstance; either failure still runs ExitInstance.
    if (!pApp->InitApplication() || !pApp->InitInstance())
        return pApp->ExitInstance();
    return pApp->Run();
}
