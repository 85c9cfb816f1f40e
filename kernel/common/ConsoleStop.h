// Internal to the binding: the handler that both platforms register for the signals
// that stop a run (kernel/ConsoleApi.h, ConsoleCatchSignals).
#pragma once

extern "C" {
using KernelSignalHandler = void (*)(int);
}

// Keeps pfnProgram and gives the handler to register: it stops the port writes
// (ConsoleStopWrites, a lock-free store: safe in a signal handler), then calls
// pfnProgram with the signal's number.
KernelSignalHandler KernelStopSignalHandler(void (*pfnProgram)(int));
