/*
 * The host end of a unix-socket line: the constructor binds and listens, Accept takes one
 * connection and starts a reader thread, and that thread appends every byte it reads to a buffer
 * under m_mutex and notifies m_changed. Seen, Text, Total, WaitFor and Settle read or wait on that
 * buffer. A pipe wakes the reader's blocking poll, so Pause, Resume and the destructor take effect
 * at once. Send and the reader need Accept to have succeeded first.
 */
#include "tests/drivers/ChardevTap.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// On any failure m_listener stays -1, so Ok() reports false. The >= leaves room for the
// terminating NUL in sun_path.
ChardevTap::ChardevTap(std::string path) : m_path(std::move(path)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (m_path.size() >= sizeof addr.sun_path || pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    std::strcpy(addr.sun_path, m_path.c_str());
    ::unlink(m_path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return;
    }
    m_listener = fd;
}

ChardevTap::~ChardevTap() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    Wake();
    if (m_reader.joinable())
        m_reader.join();
    for (int fd : {m_listener, m_conn, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
    ::unlink(m_path.c_str());
}

bool ChardevTap::Accept(std::chrono::milliseconds timeout) {
    pollfd pfd{m_listener, POLLIN, 0};
    // poll returns 1 only when a connection waits; a timeout (0) or an error (-1) gives false.
    if (::poll(&pfd, 1, static_cast<int>(timeout.count())) != 1)
        return false;
    m_conn = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_conn < 0)
        return false;
    // Starts Settle's quiet time at the connection, not at the clock's zero.
    m_lastRead = std::chrono::steady_clock::now();
    m_reader = std::thread([this] { Reader(); });
    return true;
}

// Loops over partial sends. MSG_NOSIGNAL turns a closed peer into an error return instead of
// SIGPIPE. Before Accept, m_conn is -1, the send fails and the result is false.
bool ChardevTap::Send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::send(m_conn, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void ChardevTap::Wake() {
    // One byte is enough to end the reader's poll; the reader drains up to 16 at a time.
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
}

void ChardevTap::Reader() {
    // The flags are read under the lock, but poll runs without it, so the other methods are never
    // held up by the reader.
    for (;;) {
        bool bPaused;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            bPaused = m_paused;
        }
        // When paused, the descriptor -1 makes poll ignore the socket, so only a wake byte can end
        // the wait.
        pollfd pfd[2] = {{m_wake[0], POLLIN, 0}, {bPaused ? -1 : m_conn, POLLIN, 0}};
        if (::poll(pfd, 2, -1) < 0)
            continue;
        // After a wake, the loop goes back to read m_stop and m_paused afresh before polling
        // again.
        if (pfd[0].revents) {
            char buf[16];
            (void)!::read(m_wake[0], buf, sizeof buf);
            continue;
        }
        unsigned char buf[4096];
        ssize_t n = ::read(m_conn, buf, sizeof buf);
        // At end of stream the socket would stay readable forever; marking it paused keeps poll
        // from spinning.
        if (n <= 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_paused = true; // QEMU went away: nothing more to read
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes.insert(m_bytes.end(), buf, buf + n);
        // m_total keeps counting across Clear, which only empties m_bytes.
        m_total += static_cast<std::size_t>(n);
        m_lastRead = std::chrono::steady_clock::now();
        m_changed.notify_all();
    }
}

void ChardevTap::Pause() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = true;
    Wake();
}

void ChardevTap::Resume() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = false;
    Wake();
}

ChardevTap::Bytes ChardevTap::Seen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

std::string ChardevTap::Text() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::string(m_bytes.begin(), m_bytes.end());
}

std::size_t ChardevTap::Total() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_total;
}

void ChardevTap::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes.clear();
}

bool ChardevTap::WaitFor(const std::function<bool(const Bytes&)>& done,
                         std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate runs with m_mutex held, so done must not call other members of this object. On
    // a timeout the result is done's last answer.
    return m_changed.wait_for(lock, timeout, [&] { return done(m_bytes); });
}

ChardevTap::Bytes ChardevTap::Settle(std::chrono::milliseconds quiet,
                                     std::chrono::milliseconds timeout) {
    const auto called = std::chrono::steady_clock::now();
    const auto deadline = called + timeout;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // Example: with quiet 300 ms and the last byte read 1 s before the call, last is the call
        // itself, so the earliest return is 300 ms after the call; a byte arriving at call+200 ms
        // pushes it to call+500 ms, but never past the deadline.
        const auto last = std::max(m_lastRead, called); // quiet from the call on
        if (now >= deadline || now - last >= quiet)
            return m_bytes;
        // Wakes on a new byte or at the earlier of the deadline and the end of the quiet time,
        // then the loop checks again.
        m_changed.wait_until(lock, std::min(deadline, last + quiet));
    }
}
