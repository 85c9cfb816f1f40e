/*
 * These helpers support the kernel tests. They open a port by its mapped device name and give a
 * pseudo-terminal its usual cooked settings. They read and write the far end of a pseudo-terminal
 * with poll-bounded waits. They look up system message texts, and set a locale or environment
 * variable that is put back on destruction. WaitingChild forks a process that runs a set-up step,
 * signals readiness through a pipe and then waits to be killed.
 */
#include "KernelTestSupport.h"

#include "kernel/PortName.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace ktest {

HANDLE OpenPort(const char* name) {
    // Share mode 0 asks for exclusive access, and OPEN_EXISTING makes the call fail rather than
    // create the device.
    return CreateFileA(PortDeviceName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

void MakeCooked(int fd) {
    termios t;
    ::tcgetattr(fd, &t);
    t.c_iflag = BRKINT | ICRNL | IXON | IXOFF | IXANY | IMAXBEL;
    t.c_oflag = OPOST | ONLCR;
    // Keeps the other c_cflag bits, such as speed, and only forces 8 data bits with no parity,
    // receiver on and hang-up on close.
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CLOCAL)) | CS8 | CREAD | HUPCL;
    t.c_lflag = ICANON | ISIG | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VEOF] = 0x04;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    ::tcsetattr(fd, TCSANOW, &t);
}

std::vector<unsigned char> ReadFromPeer(int fd, size_t n, int timeoutMs) {
    std::vector<unsigned char> got;
    // When n is 0 the result is empty at once; the timeout applies to each wait, not to the whole
    // read.
    while (got.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            break;
        unsigned char buf[4096];
        // Reads no more than is still missing: with n = 5000 the first read takes up to 4096
        // bytes, the next up to 904.
        const ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

bool PeerHasData(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN);
}

void WriteToPeer(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        // A zero or failed write ends the loop silently, so the peer may receive fewer bytes than
        // given.
        if (w <= 0)
            return;
        done += static_cast<size_t>(w);
    }
}

std::vector<unsigned char> AllByteValues() {
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    return all;
}

std::optional<std::string> SystemText(DWORD code) {
    LPSTR p = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<LPSTR>(&p), 0, nullptr);
    if (n == 0 || p == nullptr)
        return std::nullopt;
    std::string text(p, n);
    LocalFree(p);
    return text;
}

ScopedLocale::ScopedLocale(const char* name) {
    // The query's string may be overwritten by the next setlocale, so it is copied before the
    // change.
    const char* old = std::setlocale(LC_ALL, nullptr);
    m_old = old ? old : "C";
    m_ok = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale() {
    std::setlocale(LC_ALL, m_old.c_str());
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    // An unset variable is kept as nullopt, so the destructor unsets it again.
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

WaitingChild::WaitingChild(const std::function<bool()>& setUp) {
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        // Closes every descriptor below 1024 except the pipe's write end, so the child keeps no
        // pseudo-terminal end.
        for (int fd = 0; fd < 1024; ++fd)
            if (fd != ready[1])
                ::close(fd);
        if (!setUp())
            ::_exit(1);
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    // With the parent's write end closed, a child that exits without writing gives end-of-file
    // here, so ready stays false.
    m_bReady = m_pid > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
}

WaitingChild::~WaitingChild() {
    End();
}

void WaitingChild::End() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // Resetting the pid makes a second End, such as the destructor's, do nothing.
    m_pid = -1;
}

} // namespace ktest
