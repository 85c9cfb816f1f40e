// Internal to the binding: a read or write on a port while it is under way.
//
// A port's descriptor is non-blocking: the call waits for the port itself, in poll, and
// the line drain sleeps for it, on a wake-up descriptor of the calling thread. So
// CancelIoEx from another thread (or from the stop's thread of korvanto-cli) ends the
// wait at once, wherever the call stands: the call then fails with ECANCELED.
#pragma once

#include <atomic>
#include <chrono>

class CFileObject;

class CPortIo {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The call on port begins: from now on the port's CancelIoEx ends it.
    explicit CPortIo(CFileObject& port);
    // The call has ended; a cancel that came meanwhile is used up.
    ~CPortIo();
    CPortIo(const CPortIo&) = delete;
    CPortIo& operator=(const CPortIo&) = delete;

    // Until fd is ready for events (POLLIN, POLLOUT): 0, ECANCELED, or an errno value.
    int WaitReady(int fd, short events);
    // Sleeps until at (monotonic clock): false when the call was cancelled first.
    bool SleepUntil(TimePoint at);
    bool Cancelled() const { return m_bCancelled; }

    // Called by the port (CFileObject::CancelIo): wakes the call up.
    void Cancel();

private:
    CFileObject& m_port;
    const int m_wakeFd; // the calling thread's
    std::atomic<bool> m_bCancelled{false};
};
