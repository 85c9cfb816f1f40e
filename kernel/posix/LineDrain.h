// Internal to the binding: waiting for written bytes on a serial line.
#pragma once

#include <cstddef>

#include "kernel/posix/LineDriver.h"

// The terminal fd was opened as a port: its line starts idle, with its driver.
void KernelOpenLine(int fd);

// nBytes were handed to the terminal fd from queuedAt on. Returns 0 once they are on
// their way at the line rate, as in a UART's transmit FIFO: the kernel's queue holds
// none of them and the line has at most 16 characters (a 16550's FIFO) of them left to
// carry. Or an errno value: the port's own
// error, or ETIMEDOUT when the queue stopped moving (what was still queued is then
// dropped). A pseudo-terminal has no line: it returns at once.
int KernelDrainLine(int fd, std::size_t nBytes, KernelClock::time_point queuedAt);

// Waits until every byte written to any open port has left the line. A port whose
// line stops moving meanwhile is flushed; its close reports that.
void KernelSettleLines();

// The port fd is about to be closed: waits until its bytes have left the line and
// forgets it. 0, or ETIMEDOUT when its line stopped with bytes that a write had
// already reported on their way (now or while settling).
int KernelCloseLine(int fd);
