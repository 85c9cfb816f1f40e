// The stop of the port writes (kernel/ConsoleApi.h): the flags the port write asks.
#include "kernel/ConsoleApi.h"

#include <atomic>

namespace {

// Set from a signal handler, or on Windows from the C runtime's signal thread: lock-free.
std::atomic<bool> g_bWritesStopped{false};
thread_local bool t_bWritesStopped = false;

} // namespace

void ConsoleStopWrites() {
    g_bWritesStopped = true;
}

void ConsoleStopThisThreadsWrites() {
    t_bWritesStopped = true;
}

bool ConsoleWritesStopped() {
    return g_bWritesStopped || t_bWritesStopped;
}
