// Internal to the binding: what the drain reads of a serial port's driver.
//
// The drain (kernel/posix/LineDrain.cpp) asks a port's driver three things: how many bytes
// the kernel still queues for it (TIOCOUTQ), whether its transmitter is empty
// (TIOCSERGETLSR, where the driver answers) and how that answer follows the line. A
// test-only library may stand in for the driver of a pseudo-terminal, which has no line
// of its own (kernel/testing/); the program never installs one.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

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
    // nBytes were handed to the driver at queuedAt; one character takes charTime;
    // bHeld: hardware handshake is on.
    virtual void Queue(std::size_t nBytes, KernelClock::time_point queuedAt,
                       KernelClock::duration charTime, bool bHeld) = 0;
    // Bytes in the kernel's output queue: 0, or an errno value.
    virtual int Queued(std::size_t& nQueued) = 0;
    virtual TxFlag Flag() = 0;
    // Whether the transmitter reports itself empty (asked only where Flag() is not None).
    virtual int TransmitterEmpty(bool& bEmpty) = 0;
    // Drops what the kernel still queues, so that closing does not wait for it.
    virtual void Flush() = 0;
    // The kernel's own drain (tcdrain): 0, or an errno value.
    virtual int KernelDrain() = 0;
};

// The driver of the terminal fd: a stand-in where one is given for a pseudo-terminal,
// else the real driver; nullptr for a pseudo-terminal without one (it has no line).
std::shared_ptr<CLineDriver> KernelLineDriver(int fd);

// Unix98 and BSD pseudo-terminal slaves.
bool KernelIsPseudoTerminal(int fd);

// A source of stand-in drivers for pseudo-terminals, set only by the test-only library
// (kernel/posix/KernelHooks.h); it may return nullptr for an fd it does not take.
using LineDriverSource = std::function<std::shared_ptr<CLineDriver>(int fd)>;
