// Internal to the binding: what the drain reads of a serial port's driver, and which
// terminals are pseudo-terminals (no driver, no line).
//
// The line drain (kernel/linux/LineDrain.cpp) asks a port's driver four things: how
// many bytes the kernel still queues for it (TIOCOUTQ), how its transmitter flag
// follows the line, whether that flag says empty (TIOCSERGETLSR, where the driver
// answers), and to drop what is still queued (tcflush) when the line has stalled.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <sys/types.h>

using KernelClock = std::chrono::steady_clock;

// How a driver's transmitter flag follows the line.
enum class TxFlag {
    Live,  // read from the UART when asked: serial_core's 8250/16550 and its kin
    Stale, // the adapter's last status packet (usb-serial: ftdi_sio): it lags, or never clears
    None   // the driver does not answer
};

class CLineDriver {
public:
    virtual ~CLineDriver() = default;
    // Bytes in the kernel's output queue: 0, or an errno value.
    virtual int Queued(std::size_t& nQueued) = 0;
    virtual TxFlag Flag() = 0;
    // Whether the transmitter reports itself empty (asked only where Flag() is not None):
    // 0, or an errno value.
    virtual int TransmitterEmpty(bool& bEmpty) = 0;
    // Drops what the kernel still queues, so that closing does not wait for it.
    virtual void Flush() = 0;
};

// The real driver of the terminal fd; nullptr for a pseudo-terminal, which has no
// line. A C name, so that the test-only library can stand in for it at link time
// (kernel/testing/).
extern "C" std::shared_ptr<CLineDriver> KernelLineDriver(int fd);

// By the device number: a Unix98 (/dev/pts/N, majors 136..143) or BSD (/dev/ttyp*, major 3) slave.
bool KernelIsPseudoTerminalDevice(dev_t rdev);
// Whether the open fd is such a slave.
bool KernelIsPseudoTerminal(int fd);
// The N of a Unix98 slave /dev/pts/N, or -1.
int KernelPtyIndex(dev_t rdev);
