// Test-only seams of the operating-system binding, in korvanto_kernel_testing: the
// switches for the hooks the binding calls (kernel/posix/KernelHooks.h). The program
// never links them.
#pragma once

#include <functional>
#include <string>

#include "kernel/WinTypes.h"
#include "kernel/posix/KernelHooks.h"

// The nCall-th next call of that operation (1 = the very next) fails with dwError;
// the real call is not made (a CloseHandle that fails this way leaves the object
// open). Each fault fires once; several may be pending at a time.
void KernelInjectFault(KernelFault op, DWORD dwError, int nCall = 1);
// Drops every pending fault.
void KernelClearFaults();

// GetCommandLineA returns text from now on; nullptr: back to the process's own.
void KernelOverrideCommandLine(LPCSTR text);

// How WriteFile on a port waits for its bytes (KernelDrain; on a modelled line,
// kernel/testing/LineModel.h, the kernel's drain is the model's version of it).
void KernelSetDrain(KernelDrain drain);

// Sees the pacing operations as they are called (PacingCall). {} turns the spy off.
void KernelSetPacingSpy(std::function<void(const PacingCall&)> spy);

// A source of stand-in drivers for pseudo-terminals (it may return nullptr for an fd
// it does not take). {}: none, every pseudo-terminal is without a line again.
void KernelSetLineDriverSource(LineDriverSource source);
