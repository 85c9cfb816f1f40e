// Windows: the C runtime's _isatty and signal; the console's line input; the standard
// streams through CConsoleOutput.
#include "kernel/ConsoleApi.h"

#include <csignal>
#include <io.h>
#include <iostream>
#include <string>

#include "kernel/win32/CConsoleOutput.h"

namespace {

void (*g_pfnHandler)(int) = nullptr;

// On the C runtime's own thread: the writes stop before the program hears of it.
extern "C" void OnStopSignal(int nSignal) {
    ConsoleStopWrites();
    if (g_pfnHandler)
        g_pfnHandler(nSignal);
}

} // namespace

bool ConsoleIsTerminal(int nStream) {
    return _isatty(nStream) != 0;
}

// They end with the program, after its last text and before the runtime's own end, which
// flushes the streams into the buffers given back.
void ConsoleSetUpOutput() {
    static CConsoleOutput out(std::cout, STD_OUTPUT_HANDLE);
    static CConsoleOutput err(std::cerr, STD_ERROR_HANDLE);
}

// The runtime calls a handler on a thread of its own and resets it first: a second
// Ctrl+C ends the program.
void ConsoleCatchSignals(void (*pfnHandler)(int)) {
    g_pfnHandler = pfnHandler;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGBREAK, OnStopSignal);
}

bool ConsoleReadLine() {
    std::string strLine;
    return static_cast<bool>(std::getline(std::cin, strLine));
}
