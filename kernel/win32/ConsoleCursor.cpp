// Windows: a console moves its cursor on escape sequences once it is asked to.
#include "kernel/ConsoleApi.h"

#include <windows.h>

bool ConsoleMovesCursor(int nStream) {
    const DWORD nHandle = nStream == 0   ? STD_INPUT_HANDLE
                          : nStream == 1 ? STD_OUTPUT_HANDLE
                                         : STD_ERROR_HANDLE;
    const HANDLE hConsole = GetStdHandle(nHandle);
    DWORD dwMode = 0;
    if (!GetConsoleMode(hConsole, &dwMode))
        return false;
    return (dwMode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(hConsole, dwMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
