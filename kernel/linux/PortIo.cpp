#include "kernel/linux/PortIo.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include "kernel/linux/KernelFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// The calling thread's wake-up descriptor, made at its first port call and closed when
// the thread ends. Without one (the system refused it) a call looks for a cancel every
// tenth of a second instead.
struct ThreadWake {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~ThreadWake() {
        if (fd >= 0)
            ::close(fd);
    }
};

int ThreadWakeFd() {
    thread_local ThreadWake wake;
    return wake.fd;
}

timespec Relative(Clock::duration left) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    ts.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return ts;
}

} // namespace

CPortIo::CPortIo(CFileObject& port) : m_port(port), m_wakeFd(ThreadWakeFd()) {
    m_port.BeginIo(*this);
}

CPortIo::~CPortIo() {
    m_port.EndIo(*this);
    // Cancel() wrote to the descriptor before EndIo could take the port's lock.
    std::uint64_t nWakes = 0;
    if (m_bCancelled && ::read(m_wakeFd, &nWakes, sizeof nWakes) < 0)
        nWakes = 0; // nothing to use up
}

int CPortIo::WaitReady(int fd, short events) {
    constexpr int kLookAgainMs = 100; // without a wake-up descriptor
    pollfd fds[2] = {{fd, events, 0}, {m_wakeFd, POLLIN, 0}};
    while (!m_bCancelled) {
        const int nReady = ::poll(fds, 2, m_wakeFd >= 0 ? -1 : kLookAgainMs);
        if (nReady < 0 && errno != EINTR)
            return errno;
        // Ready, or an error or hang-up that the next read or write reports itself.
        if (nReady > 0 && fds[0].revents != 0 && !m_bCancelled)
            return 0;
    }
    return ECANCELED;
}

bool CPortIo::SleepUntil(TimePoint at) {
    pollfd wake{m_wakeFd, POLLIN, 0};
    while (!m_bCancelled) {
        const Clock::duration left = at - Clock::now();
        if (left <= Clock::duration::zero())
            return true;
        const timespec ts = Relative(left); // a signal or a rounding only ends it early
        ::ppoll(&wake, 1, &ts, nullptr);
    }
    return false;
}

void CPortIo::Cancel() {
    m_bCancelled = true;
    const std::uint64_t nOne = 1;
    if (::write(m_wakeFd, &nOne, sizeof nOne) < 0)
        return; // no wake-up descriptor: the call sees the flag at its next look
}
