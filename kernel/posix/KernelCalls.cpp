/*
 * Holds the process-wide table of calls the binding makes. It is built on first use as a copy of
 * the binding's own functions. A change replaces it copy-on-write under one mutex, so a caller
 * still holding the old shared_ptr finishes with the old table.
 */
#include "kernel/posix/KernelCalls.h"

#include <mutex>
#include <unistd.h>

#include "kernel/posix/LineDrain.h"

namespace {

std::mutex g_lock;
std::shared_ptr<const KernelCalls> g_calls;

} // namespace

const KernelCalls& KernelOwnCalls() {
    // A function-local static, built once even when first reached from several threads.
    static const KernelCalls own = {
        KernelCreateFile,     KernelReadFile,
        KernelWriteFile,      KernelCloseHandle,
        KernelGetCommState,   KernelSetCommState,
        KernelCreateEvent,    KernelWaitForSingleObject,
        KernelGetCommandLine, ::write,
        KernelLineDriver,     KernelWaitOnItsWay,
    };
    return own;
}

std::shared_ptr<const KernelCalls> KernelCallsInPlace() {
    std::lock_guard<std::mutex> guard(g_lock);
    // The first caller installs the own table, so later changes start from it.
    if (!g_calls)
        g_calls = std::make_shared<KernelCalls>(KernelOwnCalls());
    return g_calls;
}

void KernelChangeCalls(const std::function<void(KernelCalls&)>& change) {
    std::lock_guard<std::mutex> guard(g_lock);
    // change runs under the lock on a fresh copy: calling KernelCallsInPlace or KernelChangeCalls
    // from inside it would deadlock on this non-recursive mutex.
    auto calls = std::make_shared<KernelCalls>(g_calls ? *g_calls : KernelOwnCalls());
    change(*calls);
    g_calls = std::move(calls);
}
