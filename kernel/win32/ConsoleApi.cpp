// Windows: the C runtime's _isatty and signal; the console's line input; the standard
// streams through CConsoleOutput; the stop of the port writes through the system's
// cancellation of a thread's synchronous I/O.
#include "kernel/ConsoleApi.h"

#include <atomic>
#include <csignal>
#include <io.h>
#include <iostream>
#include <string>

#include "kernel/win32/CConsoleOutput.h"

namespace {

std::atomic<bool> g_bWritesStopped{false};
HANDLE g_hRunThread = nullptr; // the thread that called ConsoleCatchSignals
void (*g_pfnHandler)(int) = nullptr;

// The longest the run's thread may take to its next write after a stop.
constexpr int CANCEL_TRIES = 2000; // of 1 ms

// The port write is the system's own: the stop cancels it on the run's thread, the one
// under way or, when the thread is between two writes, the next one (a port write waits
// for the line, so it is caught while the system holds it).
DWORD WINAPI CancelRunThreadIo(LPVOID) {
    for (int i = 0; i < CANCEL_TRIES; ++i) {
        if (CancelSynchronousIo(g_hRunThread))
            return 0;
        Sleep(1);
    }
    return 0;
}

void OnStopSignal(int nSignal) {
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
    if (!g_hRunThread)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_hRunThread,
                        0, FALSE, DUPLICATE_SAME_ACCESS);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGBREAK, OnStopSignal);
}

void ConsoleStopWrites() {
    if (g_bWritesStopped.exchange(true) || !g_hRunThread)
        return;
    if (HANDLE hThread = CreateThread(nullptr, 0, CancelRunThreadIo, nullptr, 0, nullptr))
        CloseHandle(hThread);
}

bool ConsoleWritesStopped() {
    return g_bWritesStopped;
}

bool ConsoleReadLine() {
    std::string strLine;
    return static_cast<bool>(std::getline(std::cin, strLine));
}
