// Internal to the binding: the few points at which the test-only library
// (kernel/testing/, korvanto_kernel_testing) reaches into it. The program never sets
// them: with no hooks in place every caller below goes on as if they were not there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kernel/WinTypes.h"
#include "kernel/posix/LineDriver.h"

// The operations a test may make fail (kernel/testing/KernelTesting.h).
enum class KernelFault { CreateFile, GetCommState, SetCommState, WriteFile, ReadFile, CloseHandle };

// How WriteFile on a port waits for its bytes: Fine, the binding's own way; Kernel,
// by the kernel's drain (tcdrain), to compare with.
enum class KernelDrain { Fine, Kernel };

// One pacing operation as it is called: every CreateEventA (its name, empty for none,
// manual or auto reset, initial state and the handle it returns), every
// WaitForSingleObject (handle and time-out, seen before the wait) and every close of
// an event by CloseHandle.
struct PacingCall {
    enum class Kind { CreateEvent, Wait, CloseEvent };
    Kind kind;
    HANDLE h;
    std::string name;
    BOOL bManualReset;
    BOOL bInitialState;
    DWORD dwMilliseconds;
};

struct KernelHooks {
    // TRUE when the call of op is to fail: it has set the thread's last error.
    std::function<bool(KernelFault op)> faultFires;
    std::function<void(const PacingCall&)> pacingSpy;
    // Stand-in drivers for pseudo-terminals (kernel/posix/LineDriver.h).
    LineDriverSource lineDrivers;
    // GetCommandLineA's text instead of the process's own; it stays valid for good.
    const char* commandLine = nullptr;
    KernelDrain drain = KernelDrain::Fine;
};

// The hooks in place: nullptr in the program.
std::shared_ptr<const KernelHooks> KernelCurrentHooks();
// Puts the hooks that change makes of the current ones in place (test-only library).
void KernelChangeHooks(const std::function<void(KernelHooks&)>& change);

// Counts one call of op for the fault hook. TRUE when an injected fault fires for
// this call: the thread's last error is then set and the caller must fail without
// the real call.
bool KernelFaultFires(KernelFault op);
// Hands the pacing call to the spy when one is set; nothing otherwise.
void KernelReportPacing(const PacingCall& call);
