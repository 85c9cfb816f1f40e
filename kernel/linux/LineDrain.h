// Internal to the binding: waiting for written bytes on a serial line
// (docs/HARDWARE.md, "What the program does").
#pragma once

#include <cstddef>
#include <termios.h>

#include "kernel/linux/LineDriver.h"

class CPortIo;

// One character's time at the terminal's settings: start bit, data bits, parity and
// stop bits at its output speed. Zero when the speed is none or unknown.
KernelClock::duration KernelCharTime(const termios& t);

// The terminal fd was opened as a port: its line starts idle, with its driver.
void KernelOpenLine(int fd);

// nBytes were handed to the terminal fd by the port write io, the last at queuedAt. Returns
// 0 once they are on their way: the kernel's queue holds none of them and at most 16
// characters (a 16550's FIFO) of line time are left to carry. Else an errno value: the
// port's own error, ETIMEDOUT when the queue stopped moving, ECANCELED when io was
// cancelled meanwhile (what was still queued is then dropped). It sleeps until the line
// can have carried what is ahead and looks again only then. A pseudo-terminal has no
// line: it returns at once. The calling thread's next KernelSettleLines waits for this
// line. A C name, as KernelLineDriver.
extern "C" int KernelWaitOnItsWay(int fd, std::size_t nBytes, KernelClock::time_point queuedAt,
                                  CPortIo& io);

// Waits until every byte that this thread wrote to a port has left the line; other
// threads' ports are not waited for. A line that stops moving meanwhile is flushed;
// its close reports that.
void KernelSettleLines();

// The port fd is about to be closed: waits until its bytes have left the line and
// forgets it. 0, or ETIMEDOUT when its line stopped with bytes that a write had
// already reported on their way (now or while settling).
int KernelCloseLine(int fd);
