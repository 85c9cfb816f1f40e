// Test-only: the switches for the spy, the command line and the write's wait.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/testing/TestCalls.h"

namespace {

std::mutex g_lock;
std::function<void(const PacingCall&)> g_spy;
// Every text a test set stays valid to the end of the process: GetCommandLineA may
// have handed it out.
std::vector<std::unique_ptr<std::string>> g_commandLines;
LPSTR g_commandLine = nullptr;
std::atomic<WriteWait> g_writeWait{WriteWait::OnItsWay};

} // namespace

void KernelOverrideCommandLine(LPCSTR text) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_commandLine = nullptr;
    if (text) {
        g_commandLines.push_back(std::make_unique<std::string>(text));
        g_commandLine = g_commandLines.back()->data();
    }
}

LPSTR KernelTestCommandLine() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_commandLine;
}

void KernelSetWriteWait(WriteWait wait) {
    g_writeWait = wait;
}

WriteWait KernelTestWriteWait() {
    return g_writeWait;
}

void KernelSetPacingSpy(std::function<void(const PacingCall&)> spy) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_spy = std::move(spy);
}

void KernelTestReportPacing(const PacingCall& call) {
    std::function<void(const PacingCall&)> spy;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        spy = g_spy;
    }
    if (spy)
        spy(call); // outside the lock: the spy may call the binding itself
}
