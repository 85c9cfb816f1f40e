/*
 * Opens the test program's end of the simulator link in raw mode at a chosen speed and writes to
 * it, with a short write failing the test.
 */
#include "tests/device/SimLink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

int OpenLink(const std::string& path, speed_t speed) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios t;
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

void Send(int fd, const std::vector<unsigned char>& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}
