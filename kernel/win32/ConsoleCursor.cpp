// Windows: a console moves its cursor on escape sequences once it is asked to - when it
// says so. A console may take the mode and still print the sequences as text (Wine's
// window console does): so a move is written and its effect looked at.
#include "kernel/ConsoleApi.h"

#include <windows.h>

namespace {

// A cursor move two columns to the right, written: where the cursor went tells whether
// the console drew it. What a console that printed it shows is blanked again, and the
// cursor goes back to where it was.
bool DrawsCursorMoves(HANDLE hConsole) {
    CONSOLE_SCREEN_BUFFER_INFO before{}, after{};
    if (!GetConsoleScreenBufferInfo(hConsole, &before))
        return false;
    static const wchar_t kMove[] = L"\x1b[2C";
    const DWORD nMove = static_cast<DWORD>(sizeof kMove / sizeof kMove[0] - 1);
    DWORD nWritten = 0;
    const bool bWritten = WriteConsoleW(hConsole, kMove, nMove, &nWritten, nullptr) != 0;
    const bool bRead = GetConsoleScreenBufferInfo(hConsole, &after) != 0;
    const bool bDrawn = bWritten && bRead &&
                        after.dwCursorPosition.Y == before.dwCursorPosition.Y &&
                        after.dwCursorPosition.X == before.dwCursorPosition.X + 2;
    if (!bDrawn) {
        DWORD nBlanked = 0;
        FillConsoleOutputCharacterW(hConsole, L' ', nMove * 2, before.dwCursorPosition, &nBlanked);
    }
    SetConsoleCursorPosition(hConsole, before.dwCursorPosition);
    return bDrawn;
}

} // namespace

bool ConsoleMovesCursor(int nStream) {
    const DWORD nHandle = nStream == 0   ? STD_INPUT_HANDLE
                          : nStream == 1 ? STD_OUTPUT_HANDLE
                                         : STD_ERROR_HANDLE;
    const HANDLE hConsole = GetStdHandle(nHandle);
    DWORD dwMode = 0;
    if (!GetConsoleMode(hConsole, &dwMode))
        return false;
    if ((dwMode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
        !SetConsoleMode(hConsole, dwMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        return false;
    return DrawsCursorMoves(hConsole);
}
