#include "kernel/testing/CModelledLine.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::size_t kUartFifo = 16;
constexpr std::size_t kAdapterBuffer = 128; // an FT232B's transmit buffer
constexpr std::size_t kUsbPacket = 64;      // one bulk transfer of a full-speed adapter
constexpr milliseconds kUsbFrame(1);
constexpr milliseconds kStatusPeriod(16); // ftdi_sio's default latency timer
// The kernel's poll of the transmitter: msleep of one jiffy at HZ=250 (Debian's) and
// usb-serial's schedule_timeout of two at 1200 baud end on the second jiffy boundary.
constexpr milliseconds kJiffy(4);
// The modelled tcdrain gives up after this (the kernel's would block on).
constexpr milliseconds kDrainLimit(2000);

KernelClock::time_point FloorTo(KernelClock::time_point t, KernelClock::duration step) {
    return KernelClock::time_point((t.time_since_epoch() / step) * step);
}

} // namespace

CModelledLine::CModelledLine(KernelLine kind) : m_kind(kind), m_created(KernelClock::now()) {}

void CModelledLine::Queue(std::size_t nBytes, TimePoint queuedAt, Duration charTime, bool bHeld) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_charTime = charTime;
    m_bWritten = true;
    Advance(queuedAt);
    if (!bHeld) { // the line moves again: what was held goes first
        nBytes += m_nHeld;
        m_nHeld = 0;
    }
    if (bHeld) {
        m_nHeld += nBytes; // hardware handshake, and nobody raises CTS
    } else if (m_bStopped) {
        m_nStuck += nBytes;
    } else if (!IsUsb()) {
        Send(nBytes, queuedAt);
    } else {
        if (m_nForUsb == 0)
            m_lastFrame = FloorTo(queuedAt, kUsbFrame);
        m_nForUsb += nBytes;
    }
}

// The USB frames up to now: in each, one transfer from the kernel's queue, if the
// adapter has room for it.
void CModelledLine::Advance(TimePoint now) {
    for (TimePoint f = m_lastFrame + kUsbFrame; m_nForUsb > 0 && f <= now; f += kUsbFrame) {
        const std::size_t nChunk = std::min(m_nForUsb, kUsbPacket);
        if (OnTheWire(f) + nChunk <= kAdapterBuffer) {
            Send(nChunk, f);
            m_nForUsb -= nChunk;
        }
        m_lastFrame = f;
    }
}

// The transmitter takes nBytes at: they leave after what it holds.
void CModelledLine::Send(std::size_t nBytes, TimePoint at) {
    const Duration time = static_cast<int>(nBytes) * m_charTime;
    if (m_busy.empty() || m_busy.back().second < at)
        m_busy.emplace_back(at, at + time);
    else
        m_busy.back().second += time;
    while (m_busy.size() > 1 && m_busy.front().second < at - 4 * kStatusPeriod)
        m_busy.pop_front();
}

std::size_t CModelledLine::OnTheWire(TimePoint at) const {
    if (m_busy.empty() || m_busy.back().second <= at || m_charTime <= Duration::zero())
        return 0;
    return static_cast<std::size_t>((m_busy.back().second - at + m_charTime - Duration(1)) /
                                    m_charTime);
}

bool CModelledLine::BusyAt(TimePoint at) const {
    for (const auto& stretch : m_busy)
        if (stretch.first <= at && at < stretch.second)
            return true;
    return false;
}

std::size_t CModelledLine::QueuedAt(TimePoint now) {
    Advance(now);
    if (IsUsb())
        return m_nForUsb + (m_nHeld > kAdapterBuffer ? m_nHeld - kAdapterBuffer : 0);
    const std::size_t nStuck = m_nStuck > kUartFifo ? m_nStuck - kUartFifo : 0;
    const std::size_t nWire = OnTheWire(now);
    return m_nHeld + nStuck + (nWire > kUartFifo ? nWire - kUartFifo : 0);
}

int CModelledLine::Queued(std::size_t& nQueued) {
    std::lock_guard<std::mutex> guard(m_lock);
    nQueued = QueuedAt(KernelClock::now());
    return 0;
}

TxFlag CModelledLine::Flag() {
    switch (m_kind) {
    case KernelLine::Uart:
        return TxFlag::Live;
    case KernelLine::Ftdi:
    case KernelLine::FtdiBusy:
        return TxFlag::Stale;
    default:
        return TxFlag::None;
    }
}

int CModelledLine::TransmitterEmpty(bool& bEmpty) {
    std::lock_guard<std::mutex> guard(m_lock);
    const TimePoint now = KernelClock::now();
    Advance(now);
    switch (m_kind) {
    case KernelLine::Uart:
        bEmpty = OnTheWire(now) == 0 && m_nStuck == 0;
        return 0;
    case KernelLine::Ftdi: // as the last status packet saw it
        bEmpty =
            !BusyAt(m_created + (now - m_created) / kStatusPeriod * kStatusPeriod) && m_nHeld == 0;
        return 0;
    case KernelLine::FtdiBusy:
        bEmpty = false;
        return 0;
    default:
        return ENOTTY;
    }
}

void CModelledLine::Flush() {
    std::lock_guard<std::mutex> guard(m_lock);
    const TimePoint now = KernelClock::now();
    Advance(now);
    m_nForUsb = 0;
    m_nHeld = IsUsb() ? std::min(m_nHeld, kAdapterBuffer) : 0;
    m_nStuck = std::min(m_nStuck, kUartFifo);
    const std::size_t nKept = IsUsb() ? OnTheWire(now) : std::min(OnTheWire(now), kUartFifo);
    if (!m_busy.empty() && m_busy.back().second > now)
        m_busy.back().second = now + static_cast<int>(nKept) * m_charTime;
}

bool CModelledLine::SentAt(TimePoint now) {
    Advance(now);
    return QueuedAt(now) == 0 && OnTheWire(now) == 0 && m_nStuck == 0 && m_nHeld == 0;
}

// tcdrain: the writer sleeps until the kernel's queue is empty (woken when it is);
// then the 8250 driver, and usb-serial where the driver can ask the adapter
// (ftdi_sio asks it afresh), poll the transmitter in sleeps of jiffies.
int CModelledLine::Tcdrain() {
    const TimePoint start = KernelClock::now();
    for (;;) {
        std::size_t nQueued = 0;
        Queued(nQueued);
        if (nQueued == 0)
            break;
        if (KernelClock::now() - start > kDrainLimit) {
            Flush();
            return ETIMEDOUT;
        }
        std::this_thread::sleep_for(microseconds(100));
    }
    if (m_kind == KernelLine::Adapter)
        return 0;
    for (;;) {
        const TimePoint now = KernelClock::now();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (SentAt(now))
                return 0;
        }
        if (now - start > kDrainLimit) {
            Flush();
            return ETIMEDOUT;
        }
        std::this_thread::sleep_until(FloorTo(now, kJiffy) + 2 * kJiffy);
    }
}

bool CModelledLine::IdleAt(TimePoint& at) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bWritten)
        return false;
    const TimePoint now = KernelClock::now();
    Advance(now);
    at = m_busy.empty() ? m_created : m_busy.back().second;
    if (m_nForUsb > 0)
        at = std::max(at, now) + static_cast<int>(m_nForUsb) * m_charTime;
    return true;
}

void CModelledLine::StopTransmitter() {
    std::lock_guard<std::mutex> guard(m_lock);
    const TimePoint now = KernelClock::now();
    Advance(now);
    m_bStopped = true;
    m_nStuck += OnTheWire(now);
    if (!m_busy.empty() && m_busy.back().second > now)
        m_busy.back().second = now;
}
