// The stop of the port writes (kernel/ConsoleApi.h): the flags the port write asks, and
// the handler of the signals that set them.
#include "kernel/common/ConsoleStop.h"

#include <atomic>

#include "kernel/ConsoleApi.h"

namespace {

// Set from a signal handler, or on Windows from the C runtime's signal thread: lock-free.
std::atomic<bool> g_bWritesStopped{false};
thread_local bool t_bWritesStopped = false;
void (*g_pfnProgram)(int) = nullptr;

extern "C" void OnStopSignal(int nSignal) {
    ConsoleStopWrites();
    if (g_pfnProgram)
        g_pfnProgram(nSignal);
}

} // namespace

KernelSignalHandler KernelStopSignalHandler(void (*pfnProgram)(int)) {
    g_pfnProgram = pfnProgram;
    return OnStopSignal;
}

void ConsoleStopWrites() {
    g_bWritesStopped = true;
}

void ConsoleStopThisThreadsWrites() {
    t_bWritesStopped = true;
}

bool ConsoleWritesStopped() {
    return g_bWritesStopped || t_bWritesStopped;
}
