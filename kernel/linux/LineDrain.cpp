// A port write returns once its bytes are on their way; a pacing wait begins once the
// lines its thread wrote to have carried them; a line that stops moving fails instead
// of holding the program. Why, and what each driver answers: docs/HARDWARE.md.
#include "kernel/linux/LineDrain.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <termios.h>
#include <time.h>
#include <vector>

#include "kernel/linux/CommState.h"
#include "kernel/linux/PortIo.h"

namespace {

using Duration = KernelClock::duration;
using TimePoint = KernelClock::time_point;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A look at the port is never more than this after the last, so that a stall is seen in
// time, and never less (the speed may be unknown).
constexpr Duration kLongestSleep = milliseconds(100);
constexpr Duration kShortestSleep = microseconds(100);
// A USB adapter takes what the kernel queues for it in transfers, one a 1 ms frame.
constexpr Duration kUsbFrame = milliseconds(1);
// A queue that has not moved for this long (or 32 characters, if longer) has
// stopped; so has a live transmitter flag that stays busy this long past the line
// time.
constexpr Duration kStallLimit = milliseconds(2000);
constexpr int kStallChars = 32;
// How far a write may return ahead of the line: a 16550's transmit FIFO.
constexpr std::size_t kLeadChars = 16;
// A write that has to wait for the line sleeps until this much of it is left; the
// writer then queues its next bytes without sleeping until it is the FIFO's lead ahead
// again. Nearly the whole FIFO is left for a writer woken late, and a port wakes about
// once in three characters, not once a character.
constexpr std::size_t kRefillChars = 14;
// Looks at a live transmitter flag in the last character's time.
constexpr int kFlagLooks = 8;

// What the binding knows of an open port's line.
struct PortLine {
    std::mutex lock; // one drain at a time on a port
    std::shared_ptr<CLineDriver> driver;
    Duration charTime{};
    TimePoint freeAt{};          // when what was written so far has left, at the line rate
    std::size_t nLastQueued = 0; // in the kernel's queue at the last look
    TimePoint lastLookAt{};
    std::atomic<bool> bPending{false};
    int keptError = 0; // found after the write that queued the bytes had returned
};

std::mutex g_portsLock;
std::map<int, std::shared_ptr<PortLine>> g_ports;

// The lines this thread wrote to since it last settled them.
thread_local std::vector<std::weak_ptr<PortLine>> t_written;

std::shared_ptr<PortLine> PortOf(int fd) {
    std::lock_guard<std::mutex> guard(g_portsLock);
    auto it = g_ports.find(fd);
    return it == g_ports.end() ? nullptr : it->second;
}

void NoteWritten(const std::shared_ptr<PortLine>& port) {
    for (const std::weak_ptr<PortLine>& known : t_written)
        if (known.lock() == port)
            return;
    t_written.push_back(port);
}

Duration Chars(std::size_t n, Duration charTime) {
    return static_cast<int>(std::min<std::size_t>(n, INT_MAX)) * charTime;
}

void SleepUntil(TimePoint at) {
    const nanoseconds since = std::chrono::duration_cast<nanoseconds>(at.time_since_epoch());
    timespec ts;
    ts.tv_sec = static_cast<time_t>(since.count() / 1000000000LL);
    ts.tv_nsec = static_cast<long>(since.count() % 1000000000LL);
    // steady_clock is CLOCK_MONOTONIC; a signal only ends a sleep early.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// A UART (its transmitter flag read live) takes queued bytes into its FIFO as characters
// leave the line; a USB adapter takes them in transfers, one a 1 ms frame, and sends
// them after what it holds.
bool TakesInTransfers(const PortLine& port) {
    return port.driver->Flag() != TxFlag::Live;
}

// Bytes still queued need at least their line time from now on. So do those the driver
// has taken since the last look, from when it took them: a UART maybe just now, a USB
// adapter in the first frame after that look.
void NoteQueued(PortLine& port, std::size_t nQueued, TimePoint now) {
    if (nQueued > 0)
        port.freeAt = std::max(port.freeAt, now + Chars(nQueued, port.charTime));
    const TimePoint takenBy =
        TakesInTransfers(port) ? std::min(now, port.lastLookAt + kUsbFrame) : now;
    if (port.nLastQueued > 0)
        port.freeAt = std::max(port.freeAt, takenBy + Chars(port.nLastQueued, port.charTime));
    port.nLastQueued = nQueued;
    port.lastLookAt = now;
}

// When to look at the port again while waiting for target (the line time of what is
// ahead, less a margin that keeps the FIFO fed): at target, when what is still queued can
// be on the line by then. Past it, once the driver can have taken what it still queues
// (a UART one byte a character, a USB adapter in its next frame); a live flag that still
// says busy with nothing queued has at most its last character to send, and is looked at
// again in an eighth of a character, so that the pause after it begins in time. So a
// port is looked at about once for every refill of its FIFO while it sends, not every
// character.
TimePoint NextLook(const PortLine& port, std::size_t nQueued, TimePoint now, TimePoint target) {
    Duration wait = target - now;
    if (wait <= Duration::zero()) {
        wait = nQueued == 0 ? port.charTime / kFlagLooks : Chars(nQueued, port.charTime);
        if (nQueued > 0 && TakesInTransfers(port))
            wait = std::min(wait, kUsbFrame);
    }
    return now + std::clamp(wait, kShortestSleep, kLongestSleep);
}

class StallWatch {
public:
    explicit StallWatch(Duration charTime)
        : m_limit(std::max<Duration>(kStallLimit, kStallChars * charTime)) {}

    // True once bytes are queued and the queue has not moved for the limit.
    bool Stalled(std::size_t nQueued, TimePoint now) {
        if (nQueued < m_nLast) {
            m_nLast = nQueued;
            m_lastMove = now;
        }
        return nQueued > 0 && now - m_lastMove >= m_limit;
    }
    // True once a live flag has said busy for the limit past the line time.
    bool Held(TimePoint freeAt, TimePoint now) const {
        return now - std::max(freeAt, m_lastMove) >= m_limit;
    }

private:
    Duration m_limit;
    std::size_t m_nLast = SIZE_MAX;
    TimePoint m_lastMove = KernelClock::now();
};

// The line stopped (ETIMEDOUT) or the write was cancelled (ECANCELED): what is still
// queued is dropped, so that closing does not wait for it.
int Drop(PortLine& port, int err) {
    port.driver->Flush();
    port.bPending = false;
    return err;
}

int Stall(PortLine& port) {
    return Drop(port, ETIMEDOUT);
}

// A USB adapter (its flag not read live) that is sending takes what the kernel queues
// for it in its next transfer, and sends it after what it holds: right after the write,
// bytes still queued behind others are on their way. On an idle line they start only
// once taken; a UART takes them only as characters leave its FIFO; and after a wait a
// queue that still holds bytes has not moved as it should.
bool QueuedOnItsWay(const PortLine& port, std::size_t nQueued, bool bFollowing) {
    return nQueued == 0 || (bFollowing && TakesInTransfers(port));
}

// Until the bytes are on their way: the driver has taken them from the kernel's queue
// (or takes them in its next transfer) and at most a FIFO's worth of line time is left.
// bFollowing: they were written while the line still had earlier bytes to carry.
int UntilOnItsWay(PortLine& port, bool bFollowing, CPortIo& io) {
    StallWatch watch(port.charTime);
    for (;; bFollowing = false) {
        const TimePoint now = KernelClock::now();
        std::size_t nQueued = 0;
        if (int err = port.driver->Queued(nQueued)) {
            port.bPending = false;
            return err;
        }
        NoteQueued(port, nQueued, now);
        const TimePoint onItsWay = port.freeAt - Chars(kLeadChars, port.charTime);
        if (now >= onItsWay && QueuedOnItsWay(port, nQueued, bFollowing))
            return 0;
        if (watch.Stalled(nQueued, now))
            return Stall(port);
        const TimePoint refill = port.freeAt - Chars(kRefillChars, port.charTime);
        if (!io.SleepUntil(NextLook(port, nQueued, now, refill)))
            return Drop(port, ECANCELED);
    }
}

// Sets bDone: whether the transmitter says it has sent everything, where its flag is
// read live (true where it is not). Returns false when the driver fails to answer.
bool TransmitterDone(CLineDriver& driver, bool& bDone) {
    bDone = true;
    if (driver.Flag() != TxFlag::Live)
        return true;
    return driver.TransmitterEmpty(bDone) == 0;
}

// Until the bytes have left: nothing queued, the line time passed, a live flag empty.
// A port that fails to answer is left to its next write, which then reports it.
void UntilLeft(PortLine& port) {
    StallWatch watch(port.charTime);
    while (port.bPending) {
        const TimePoint now = KernelClock::now();
        std::size_t nQueued = 0;
        bool bDone = false;
        if (port.driver->Queued(nQueued) != 0) {
            port.bPending = false;
            return;
        }
        NoteQueued(port, nQueued, now);
        const bool bTimeUp = nQueued == 0 && now >= port.freeAt;
        if (bTimeUp && (!TransmitterDone(*port.driver, bDone) || bDone)) {
            port.bPending = false;
            return;
        }
        if (watch.Stalled(nQueued, now) || (bTimeUp && watch.Held(port.freeAt, now)))
            port.keptError = Stall(port);
        else
            SleepUntil(NextLook(port, nQueued, now, port.freeAt));
    }
}

} // namespace

KernelClock::duration KernelCharTime(const termios& t) {
    DCB dcb;
    KernelTermiosToDcb(t, dcb);
    if (dcb.BaudRate == 0)
        return KernelClock::duration::zero();
    const long bits =
        1 + dcb.ByteSize + (dcb.Parity != NOPARITY ? 1 : 0) + (dcb.StopBits == TWOSTOPBITS ? 2 : 1);
    return std::chrono::duration_cast<KernelClock::duration>(
        nanoseconds(bits * 1000000000LL / dcb.BaudRate));
}

void KernelOpenLine(int fd) {
    auto port = std::make_shared<PortLine>();
    port->driver = KernelLineDriver(fd);
    std::lock_guard<std::mutex> guard(g_portsLock);
    g_ports[fd] = port;
}

int KernelWaitOnItsWay(int fd, std::size_t nBytes, KernelClock::time_point queuedAt, CPortIo& io) {
    std::shared_ptr<PortLine> port = PortOf(fd);
    if (!port)
        return EBADF;
    std::lock_guard<std::mutex> guard(port->lock);
    if (!port->driver) // a pseudo-terminal: no line, nothing to wait for
        return 0;
    termios t;
    if (::tcgetattr(fd, &t) != 0)
        return errno;
    port->charTime = KernelCharTime(t);
    const bool bFollowing = port->freeAt > queuedAt;
    port->freeAt = std::max(port->freeAt, queuedAt) + Chars(nBytes, port->charTime);
    port->nLastQueued = nBytes;
    port->lastLookAt = queuedAt;
    port->bPending = true;
    NoteWritten(port);
    return UntilOnItsWay(*port, bFollowing, io);
}

void KernelSettleLines() {
    std::vector<std::weak_ptr<PortLine>> written;
    written.swap(t_written);
    for (const std::weak_ptr<PortLine>& known : written) {
        const std::shared_ptr<PortLine> port = known.lock();
        if (!port || !port->bPending)
            continue;
        std::lock_guard<std::mutex> guard(port->lock);
        UntilLeft(*port);
    }
}

int KernelCloseLine(int fd) {
    std::shared_ptr<PortLine> port;
    {
        std::lock_guard<std::mutex> guard(g_portsLock);
        auto it = g_ports.find(fd);
        if (it == g_ports.end())
            return 0;
        port = it->second;
        g_ports.erase(it);
    }
    std::lock_guard<std::mutex> guard(port->lock);
    UntilLeft(*port);
    return port->keptError;
}
