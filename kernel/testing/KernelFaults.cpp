// Test-only: injected faults, fired by the library's stand-ins for the binding's calls.
#include "kernel/testing/TestCalls.h"

#include <mutex>
#include <vector>

#include "kernel/linux/KernelError.h"

namespace {

// A fault waiting for its call: nCallsLeft counts down on each call of op and fires at zero.
struct PendingFault {
    KernelFault op;
    DWORD dwError;
    int nCallsLeft;
};

std::mutex g_lock;
std::vector<PendingFault> g_faults;

} // namespace

bool KernelTestFaultFires(KernelFault op) {
    bool fires = false;
    DWORD dwError = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (auto it = g_faults.begin(); it != g_faults.end();) {
            // Every matching fault counts down on each call, even after one has fired; when two
            // fire on the same call, the earlier-injected one's error is reported and both are
            // dropped.
            if (it->op == op && --it->nCallsLeft == 0) {
                if (!fires)
                    dwError = it->dwError;
                fires = true;
                it = g_faults.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (fires)
        KernelFail(dwError);
    return fires;
}

void KernelInjectFault(KernelFault op, DWORD dwError, int nCall) {
    // A count below 1 is taken as 1, the very next call.
    if (nCall < 1)
        nCall = 1;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_faults.push_back({op, dwError, nCall});
    }
}

void KernelClearFaults() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_faults.clear();
}
