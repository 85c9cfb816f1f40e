// Windows: the C runtime's _isatty and signal; the console's line input; the standard
// streams through CConsoleOutput.
#include "kernel/ConsoleApi.h"

#include <atomic>
#include <csignal>
#include <io.h>
#include <iostream>
#include <string>

#include "kernel/win32/CConsoleOutput.h"

namespace {

std::atomic<bool> g_bWritesStopped{false};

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
    std::signal(SIGINT, pfnHandler);
    std::signal(SIGTERM, pfnHandler);
    std::signal(SIGBREAK, pfnHandler);
}

// The port write is the system's own WriteFile: nothing of ours runs before it, and a
// cancellation from another thread (CancelSynchronousIo) misses a write that the
// system does not hold at that moment (every write of a pseudo-terminal under Wine).
bool ConsoleCanStopWrites() {
    return false;
}

void ConsoleStopWrites() {
    g_bWritesStopped = true;
}

// Nothing to fail: the program's stop handler ends the port's run.
void ConsoleStopThisThreadsWrites() {}

bool ConsoleWritesStopped() {
    return g_bWritesStopped;
}

bool ConsoleReadLine() {
    std::string strLine;
    return static_cast<bool>(std::getline(std::cin, strLine));
}
