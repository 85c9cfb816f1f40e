// Internal to the binding: the handler that both platforms register for the signals
// that stop a run (kernel/ConsoleApi.h, ConsoleCatchSignals), and the port writes of
// korvanto-cli under way, which the stop cancels.
#pragma once

#include "kernel/WinTypes.h"

extern "C" {
using KernelSignalHandler = void (*)(int);
}

// Keeps pfnProgram and gives the handler to register: it lets no port write begin any
// more (a lock-free store: safe in a signal handler), calls pfnProgram with the signal's
// number, and then ends the port writes under way (KernelEndWritesUnderWay), so that a
// write the stop ends finds the program told.
KernelSignalHandler KernelStopSignalHandler(void (*pfnProgram)(int));

// korvanto-cli's stand-in for WriteFile on each platform brackets every port write with
// these: hFile is written to from the first until the second.
void KernelBeginPortWrite(HANDLE hFile);
void KernelEndPortWrite(HANDLE hFile);

// Cancels the port writes under way (CancelIoEx) until none is left, again every few
// milliseconds, so that a write that was just beginning when the stop came is ended
// too. It takes a lock: never from a signal handler.
void KernelCancelPortWrites();

// Each platform's way to have KernelCancelPortWrites run once the stop has come; safe
// in a signal handler. Windows runs a signal's handler on a thread of its own and
// cancels there; POSIX wakes a thread that ConsoleCatchSignals started.
void KernelEndWritesUnderWay();
