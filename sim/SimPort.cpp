#include "sim/SimPort.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

SimPort::~SimPort() {
    if (m_fd >= 0)
        close(m_fd);
}

bool SimPort::Open() {
    if (!OpenExclusive() || !SetDeviceMode())
        return false;
    AskLowLatency();
    tcflush(m_fd, TCIFLUSH); // what came before the simulator was there is no command
    return true;
}

// A port that another program holds with an advisory lock is refused.
bool SimPort::OpenExclusive() {
    m_fd = open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        std::fprintf(stderr, "korvanto-sim: cannot open %s: %s\n", m_path.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "korvanto-sim: %s is in use\n", m_path.c_str());
        return false;
    }
    return true;
}

// The device's settings: 1200 baud, 8 data bits, no parity, one stop bit, raw, no flow
// control, modem lines ignored.
bool SimPort::SetDeviceMode() {
    termios t;
    if (tcgetattr(m_fd, &t) != 0) {
        std::fprintf(stderr, "korvanto-sim: %s is no serial port: %s\n", m_path.c_str(),
                     std::strerror(errno));
        return false;
    }
    cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~(CRTSCTS | CSIZE | PARENB | CSTOPB);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B1200);
    cfsetospeed(&t, B1200);
    if (tcsetattr(m_fd, TCSANOW, &t) != 0) {
        std::fprintf(stderr, "korvanto-sim: cannot set up %s: %s\n", m_path.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

// The adapter hands on every byte at once: an FTDI adapter otherwise holds received
// bytes for up to 16 ms, which would blur every time measured here. A driver that
// cannot leaves times as fine as the adapter's batches.
void SimPort::AskLowLatency() {
    serial_struct serial{};
    if (ioctl(m_fd, TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ioctl(m_fd, TIOCSSERIAL, &serial);
    }
}
