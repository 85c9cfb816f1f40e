// Test-only seams of the operating-system binding, in korvanto_kernel_testing. An
// executable that links it calls the library's stand-ins in place of the binding's own
// calls (TestCalls.cpp); each goes on as the binding's own while its switch is off.
// The programs never link them.
#pragma once

#include <functional>
#include <string>

#include "kernel/WinTypes.h"

// The calls a test may make fail.
enum class KernelFault { CreateFile, GetCommState, SetCommState, WriteFile, ReadFile, CloseHandle };

// The nCall-th next call of that operation (1 = the very next) fails with dwError;
// the real call is not made (a CloseHandle that fails this way leaves the object
// open). Each fault fires once; several may be pending at a time.
void KernelInjectFault(KernelFault op, DWORD dwError, int nCall = 1);
// Drops every pending fault.
void KernelClearFaults();

// GetCommandLineA returns text from now on; nullptr: back to the process's own.
void KernelOverrideCommandLine(LPCSTR text);

// How WriteFile on a port waits for its bytes: OnItsWay, the binding's own way;
// Tcdrain, by the Linux kernel's drain, to compare with (on a modelled line,
// kernel/testing/LineModel.h, the model's version of it).
enum class WriteWait { OnItsWay, Tcdrain };
void KernelSetWriteWait(WriteWait wait);

// One pacing operation as it is called: every CreateEventA (its name, empty for none,
// manual or auto reset, initial state and the handle it returns), every
// WaitForSingleObject (handle and time-out, seen once the lines are settled, before
// the wait) and every close of an event by CloseHandle.
struct PacingCall {
    enum class Kind { CreateEvent, Wait, CloseEvent };
    Kind kind;
    HANDLE h;
    std::string name;
    BOOL bManualReset;
    BOOL bInitialState;
    DWORD dwMilliseconds;
};

// Sees the pacing operations as they are called (PacingCall). {} turns the spy off.
void KernelSetPacingSpy(std::function<void(const PacingCall&)> spy);
