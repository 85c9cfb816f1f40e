// Test-only: one pseudo-terminal's modelled line (see kernel/testing/LineModel.h), as
// the drain sees a driver; also what a write queues on it and the Linux kernel's own
// drain (tcdrain) on it.
#pragma once

#include <deque>
#include <mutex>
#include <utility>

#include "kernel/linux/LineDriver.h"
#include "kernel/testing/LineModel.h"

class CModelledLine : public CLineDriver {
public:
    using TimePoint = KernelClock::time_point;
    using Duration = KernelClock::duration;

    explicit CModelledLine(KernelLine kind);

    // nBytes were handed to the line at queuedAt; one character takes charTime; bHeld:
    // hardware handshake is on.
    void Queue(std::size_t nBytes, TimePoint queuedAt, Duration charTime, bool bHeld);
    int Queued(std::size_t& nQueued) override;
    TxFlag Flag() override;
    int TransmitterEmpty(bool& bEmpty) override;
    void Flush() override;
    // tcdrain on this line: 0, or ETIMEDOUT where the kernel's would block on.
    int Tcdrain();

    // When everything written so far has left; false before the first write.
    bool IdleAt(TimePoint& at);
    void StopTransmitter();

private:
    bool IsUsb() const { return m_kind != KernelLine::Uart; }
    void Advance(TimePoint now);
    void Send(std::size_t nBytes, TimePoint at);
    std::size_t OnTheWire(TimePoint at) const;
    std::size_t QueuedAt(TimePoint now);
    bool BusyAt(TimePoint at) const;
    bool SentAt(TimePoint now);

    const KernelLine m_kind;
    const TimePoint m_created;
    std::mutex m_lock;
    Duration m_charTime{};
    bool m_bWritten = false;
    bool m_bStopped = false;
    std::size_t m_nHeld = 0;   // held back by hardware handshake
    std::size_t m_nForUsb = 0; // in the kernel's queue, waiting for a USB transfer
    std::size_t m_nStuck = 0;  // in a stopped UART's FIFO and queue
    TimePoint m_lastFrame{};   // the last USB frame looked at
    // Recent stretches in which the transmitter was busy, oldest first.
    std::deque<std::pair<TimePoint, TimePoint>> m_busy;
};
