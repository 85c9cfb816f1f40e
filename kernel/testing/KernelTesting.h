// Test-only seams of the operating-system binding. Nothing in the program uses them.
#pragma once

#include <functional>
#include <string>

#include "kernel/WinTypes.h"

enum class KernelFault { CreateFile, GetCommState, SetCommState, WriteFile, ReadFile, CloseHandle };

// The nCall-th next call of that operation (1 = the very next) fails with dwError;
// the real call is not made (a CloseHandle that fails this way leaves the object
// open). Each fault fires once; several may be pending at a time.
void KernelInjectFault(KernelFault op, DWORD dwError, int nCall = 1);
// Drops every pending fault.
void KernelClearFaults();

// GetCommandLineA returns text from now on; nullptr: back to the process's own.
void KernelOverrideCommandLine(LPCSTR text);

// How WriteFile on a port waits for its bytes: Fine, the binding's own way; Kernel,
// by the kernel's drain (tcdrain; on a modelled line, kernel/testing/LineModel.h, the
// model's version of it), to compare with.
enum class KernelDrain { Fine, Kernel };
void KernelSetDrain(KernelDrain drain);

// Sees the pacing operations as they are called: every CreateEventA (its name, empty
// for none, manual or auto reset, initial state and the handle it returns), every
// WaitForSingleObject (handle and time-out, seen before the wait) and every close of
// an event by CloseHandle. {} turns the spy off.
struct PacingCall {
    enum class Kind { CreateEvent, Wait, CloseEvent };
    Kind kind;
    HANDLE h;
    std::string name;
    BOOL bManualReset;
    BOOL bInitialState;
    DWORD dwMilliseconds;
};
void KernelSetPacingSpy(std::function<void(const PacingCall&)> spy);
