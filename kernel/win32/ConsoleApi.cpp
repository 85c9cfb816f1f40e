// Windows: the C runtime's _isatty and signal; the console's line input; the standard
// streams through CConsoleOutput.
#include "kernel/ConsoleApi.h"

#include <csignal>
#include <io.h>
#include <iostream>
#include <string>

#include "kernel/common/ConsoleStop.h"
#include "kernel/win32/CConsoleOutput.h"

bool ConsoleIsTerminal(int nStream) {
    return _isatty(nStream) != 0;
}

// They end with the program, after its last text and before the runtime's own end, which
// flushes the streams into the buffers given back.
void ConsoleSetUpOutput() {
    static CConsoleOutput out(std::cout, STD_OUTPUT_HANDLE);
    static CConsoleOutput err(std::cerr, STD_ERROR_HANDLE);
}

// The runtime calls a signal's handler on a thread of its own: the port writes under way
// are cancelled right there.
void KernelEndWritesUnderWay() {
    KernelCancelPortWrites();
}

// The runtime calls a handler on a thread of its own and resets it first: a second
// Ctrl+C ends the program. No write begins once the program hears of it.
void ConsoleCatchSignals(void (*pfnHandler)(int)) {
    const KernelSignalHandler pfnStop = KernelStopSignalHandler(pfnHandler);
    std::signal(SIGINT, pfnStop);
    std::signal(SIGTERM, pfnStop);
    std::signal(SIGBREAK, pfnStop);
}

bool ConsoleReadLine(std::string* pstrLine) {
    std::string strLine;
    if (!std::getline(std::cin, strLine))
        return false;
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    if (pstrLine)
        *pstrLine = strLine;
    return true;
}
