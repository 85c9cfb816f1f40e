/*
 * Runs one thread that polls the pseudo-terminal's master together with the read end of a stop
 * pipe, and hands each chunk it reads to the sink with its time. Stop writes one byte to the pipe
 * to wake the poll, then joins; the destructor and HangUp both go through it, and HangUp closes
 * the master only after the thread is gone.
 */
#include "tests/support/PtyReader.h"

#include <poll.h>
#include <unistd.h>

PtyReader::PtyReader(Sink sink) : m_sink(std::move(sink)) {
    // On either failure no thread starts, and Ok() stays false.
    if (!m_pty.Ok() || ::pipe(m_stop) != 0)
        return;
    m_reader = std::thread([this] { Read(); });
}

PtyReader::~PtyReader() {
    Stop();
    for (int fd : m_stop)
        if (fd >= 0)
            ::close(fd);
}

void PtyReader::HangUp() {
    Stop();
    m_pty.CloseMaster();
}

void PtyReader::Stop() {
    if (!m_reader.joinable())
        return;
    (void)!::write(m_stop[1], "x", 1);
    m_reader.join();
}

void PtyReader::Read() {
    for (;;) {
        pollfd pfd[2] = {{m_pty.Master(), POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // A failed poll, for instance one interrupted by a signal, is simply retried.
        if (::poll(pfd, 2, -1) < 0)
            continue;
        // The stop byte wins even when data is also waiting.
        if (pfd[1].revents)
            return;
        if (pfd[0].revents & POLLIN) {
            unsigned char buf[4096];
            const ssize_t n = ::read(m_pty.Master(), buf, sizeof buf);
            if (n > 0)
                m_sink(buf, static_cast<std::size_t>(n), std::chrono::steady_clock::now());
        } else if (pfd[0].revents) {
            // No port side open for a moment: wait for the program to open it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}
