// Test-only: pseudo-terminals modelled as serial lines, for the line-timing tests and
// the benchmark. Built into korvanto_kernel_testing, which the program never links.
#pragma once

#include <chrono>

#include "kernel/WinTypes.h"

// From now on a pseudo-terminal opened as a port carries what WriteFile writes to it,
// for the write's timing, as a serial line of its configured speed and character size:
// the bytes leave one after the other, each taking its start, data, parity and stop
// bits. The bytes themselves reach the peer as soon as they are written. With hardware
// handshake on, the line stands still (nobody raises CTS) until a write comes with it
// off.
//   Uart     a 16550 on the 8250 driver: the kernel's queue empties into its 16-byte
//            FIFO at the line rate; its transmitter flag (TIOCSERGETLSR) is live.
//   Adapter  a USB adapter whose driver does not answer TIOCSERGETLSR (pl2303, cp210x,
//            ch341 ...): the kernel's queue empties per USB transfer (up to 64 bytes,
//            at most one a 1 ms frame) into the adapter's 128-byte buffer.
//   Ftdi     the same on ftdi_sio: its flag comes from the adapter's status packets,
//            one every 16 ms, and tells how the transmitter was then.
//   FtdiBusy the same, with an adapter whose status packets always say busy (QEMU's).
// None: a pseudo-terminal has no line again.
enum class KernelLine { None, Uart, Adapter, Ftdi, FtdiBusy };
void KernelModelLine(KernelLine line);

// When the modelled line of hPort has carried everything written to it so far;
// FALSE when no line is modelled or nothing was written to hPort yet.
BOOL KernelModelledLineIdleAt(HANDLE hPort, std::chrono::steady_clock::time_point& at);

// Stops the transmitter of hPort's modelled UART with what it holds (a UART's own flow
// control, a peer that stops reading): its flag stays busy and the kernel's queue fills
// once its FIFO is full. FALSE when hPort has no modelled line.
BOOL KernelStopModelledTransmitter(HANDLE hPort);
