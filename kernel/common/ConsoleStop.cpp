// The stop of the port writes (kernel/ConsoleApi.h): the flags the port write asks, the
// handler of the signals that set them, and the cancel of the writes under way.
#include "kernel/common/ConsoleStop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "kernel/ConsoleApi.h"
#include "kernel/FileApi.h"

namespace {

// Set from a signal handler, or on Windows from the C runtime's signal thread: lock-free.
std::atomic<bool> g_bWritesStopped{false};
thread_local bool t_bWritesStopped = false;
void (*g_pfnProgram)(int) = nullptr;

std::mutex g_writesLock;
std::condition_variable g_writeEnded;
std::vector<HANDLE> g_writesUnderWay; // one entry a write; a port may appear twice

// The code the signal interrupted finds its errno as it was.
extern "C" void OnStopSignal(int nSignal) {
    const int nErrno = errno;
    g_bWritesStopped = true;
    if (g_pfnProgram)
        g_pfnProgram(nSignal);
    KernelEndWritesUnderWay();
    errno = nErrno;
}

} // namespace

KernelSignalHandler KernelStopSignalHandler(void (*pfnProgram)(int)) {
    g_pfnProgram = pfnProgram;
    return OnStopSignal;
}

void ConsoleStopWrites() {
    g_bWritesStopped = true;
    KernelEndWritesUnderWay();
}

void ConsoleStopThisThreadsWrites() {
    t_bWritesStopped = true;
}

bool ConsoleWritesStopped() {
    return g_bWritesStopped || t_bWritesStopped;
}

void KernelBeginPortWrite(HANDLE hFile) {
    std::lock_guard<std::mutex> guard(g_writesLock);
    g_writesUnderWay.push_back(hFile);
}

void KernelEndPortWrite(HANDLE hFile) {
    {
        std::lock_guard<std::mutex> guard(g_writesLock);
        g_writesUnderWay.erase(std::find(g_writesUnderWay.begin(), g_writesUnderWay.end(), hFile));
    }
    g_writeEnded.notify_all();
}

// A write that had asked for the stop just before it came may not have reached the
// system yet: a cancel then finds nothing, and the next round ends it.
void KernelCancelPortWrites() {
    constexpr std::chrono::milliseconds kRound(10);
    std::unique_lock<std::mutex> guard(g_writesLock);
    while (!g_writesUnderWay.empty()) {
        for (HANDLE hFile : g_writesUnderWay)
            CancelIoEx(hFile, nullptr);
        g_writeEnded.wait_for(guard, kRound);
    }
}
