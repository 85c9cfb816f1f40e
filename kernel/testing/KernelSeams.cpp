// Test-only: the switches for the binding's hooks other than faults.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/testing/KernelTesting.h"

namespace {

std::mutex g_lock;
// Every text a test set stays valid to the end of the process: GetCommandLineA may
// have handed it out.
std::vector<std::unique_ptr<std::string>> g_commandLines;

} // namespace

void KernelOverrideCommandLine(LPCSTR text) {
    const char* line = nullptr;
    if (text) {
        std::lock_guard<std::mutex> guard(g_lock);
        g_commandLines.push_back(std::make_unique<std::string>(text));
        line = g_commandLines.back()->c_str();
    }
    KernelChangeHooks([line](KernelHooks& hooks) { hooks.commandLine = line; });
}

void KernelSetDrain(KernelDrain drain) {
    KernelChangeHooks([drain](KernelHooks& hooks) { hooks.drain = drain; });
}

void KernelSetPacingSpy(std::function<void(const PacingCall&)> spy) {
    KernelChangeHooks([&spy](KernelHooks& hooks) { hooks.pacingSpy = std::move(spy); });
}

void KernelSetLineDriverSource(LineDriverSource source) {
    KernelChangeHooks([&source](KernelHooks& hooks) { hooks.lineDrivers = std::move(source); });
}
