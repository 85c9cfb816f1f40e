/*
 * Keeps the test hooks behind a mutex-guarded shared_ptr that stays null unless a test sets it.
 * Each change copies the current hooks, edits the copy and swaps it in. Readers take their own
 * reference and call hooks outside the lock.
 */
#include "kernel/posix/KernelHooks.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::shared_ptr<const KernelHooks> g_hooks; // none: the program's case

} // namespace

std::shared_ptr<const KernelHooks> KernelCurrentHooks() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_hooks;
}

void KernelChangeHooks(const std::function<void(KernelHooks&)>& change) {
    std::lock_guard<std::mutex> guard(g_lock);
    // With no hooks yet, the change starts from a default KernelHooks.
    auto hooks =
        g_hooks ? std::make_shared<KernelHooks>(*g_hooks) : std::make_shared<KernelHooks>();
    change(*hooks);
    g_hooks = std::move(hooks);
}

bool KernelFaultFires(KernelFault op) {
    const std::shared_ptr<const KernelHooks> hooks = KernelCurrentHooks();
    // A fault fires only when hooks exist, faultFires is set and it returns true.
    return hooks && hooks->faultFires && hooks->faultFires(op);
}

void KernelReportPacing(const PacingCall& call) {
    const std::shared_ptr<const KernelHooks> hooks = KernelCurrentHooks();
    if (hooks && hooks->pacingSpy)
        hooks->pacingSpy(call); // outside the lock: the spy may call the binding itself
}
