#include "kernel/linux/SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "kernel/linux/PortClaim.h"

namespace {

int SaveErrnoAndClose(int fd) {
    const int err = errno;
    ::close(fd);
    return err;
}

// Modem lines never block I/O, the receiver is on, raw mode holds.
int SetUpTerminal(int fd) {
    termios t;
    if (::tcgetattr(fd, &t) != 0)
        return errno;
    KernelMakeRaw(t);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return errno;
    return 0;
}

} // namespace

int KernelOpenPort(const std::string& path, int& fd, bool& bTerminal) {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // TIOCEXCL does not stop root; flock does, for every process that asks the same.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = SaveErrnoAndClose(fd);
        return err == EWOULDBLOCK ? EBUSY : err;
    }
    bTerminal = ::isatty(fd) == 1;
    if (bTerminal) {
        // Before anything of the terminal changes: programs that hold it without flock.
        if (int err = KernelClaimPort(fd, path)) {
            ::close(fd);
            return err;
        }
        if (::ioctl(fd, TIOCEXCL) != 0) {
            const int err = errno;
            KernelUnclaimPort(fd);
            ::close(fd);
            return err;
        }
        if (int err = SetUpTerminal(fd)) {
            KernelReleasePort(fd, true);
            ::close(fd);
            return err;
        }
    }
    return 0; // left non-blocking: a read or write waits for it in poll (CPortIo)
}

void KernelReleasePort(int fd, bool bTerminal) {
    if (bTerminal) {
        ::ioctl(fd, TIOCNXCL); // the flag outlives this descriptor on a tty others hold open
        KernelUnclaimPort(fd);
    }
}

void KernelKeepRaw(termios& t) {
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXANY |
                   IMAXBEL | IUTF8);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | ICANON | ISIG |
                   IEXTEN | TOSTOP | XCASE);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

void KernelMakeRaw(termios& t) {
    ::cfmakeraw(&t);
    KernelKeepRaw(t);
    t.c_iflag &= ~(IXON | IXOFF | INPCK);
    t.c_cflag &= ~(CRTSCTS | CSIZE | PARENB | PARODD | CMSPAR);
    t.c_cflag |= CS8;
}
