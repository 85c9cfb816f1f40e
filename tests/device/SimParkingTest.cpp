// A parked descriptor: open, yet in no slot of the process's descriptor table, and
// back on Unpark. Shown on a pipe: its reader sees end of file only once the last
// descriptor of the writing end has been closed.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "sim/SimParking.h"

namespace {

class SimParkingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC), 0); }
    void TearDown() override {
        for (int fd : m_pipe)
            if (fd >= 0)
                close(fd);
    }

    // What a read on the pipe's reading end gives: 1 and the byte, 0 at end of file,
    // -1 with errno EAGAIN while a writer is open and nothing was written.
    ssize_t ReadPipe(char& c) { return read(m_pipe[0], &c, 1); }
    int TakeWriter() {
        const int fd = m_pipe[1];
        m_pipe[1] = -1;
        return fd;
    }

    int m_pipe[2] = {-1, -1};
};

TEST_F(SimParkingTest, ParkedDescriptorStaysOpenOutsideTheTable) {
    SimParking parking;
    ASSERT_TRUE(parking.Open());
    const int writer = TakeWriter();
    ASSERT_TRUE(parking.Park(writer));
    EXPECT_EQ(fcntl(writer, F_GETFD), -1) << "the process's own copy is closed";
    char c = 0;
    EXPECT_EQ(ReadPipe(c), -1);
    EXPECT_EQ(errno, EAGAIN) << "the parked writer holds the pipe open";

    const int back = parking.Unpark();
    ASSERT_GE(back, 0);
    EXPECT_EQ(parking.Unpark(), -1) << "only one descriptor was parked";
    ASSERT_EQ(write(back, "x", 1), 1);
    EXPECT_EQ(ReadPipe(c), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_NE(fcntl(back, F_GETFD) & FD_CLOEXEC, 0) << "no child inherits the unparked copy";
    close(back);
    EXPECT_EQ(ReadPipe(c), 0);
}

TEST_F(SimParkingTest, ParkingThatEndsClosesWhatIsParked) {
    {
        SimParking parking;
        ASSERT_TRUE(parking.Open());
        ASSERT_TRUE(parking.Park(TakeWriter()));
    }
    char c = 0;
    EXPECT_EQ(ReadPipe(c), 0);
}

TEST_F(SimParkingTest, UnopenedParkingLeavesTheDescriptorOpen) {
    SimParking parking;
    EXPECT_FALSE(parking.Park(m_pipe[1]));
    EXPECT_NE(fcntl(m_pipe[1], F_GETFD), -1);
    EXPECT_EQ(parking.Unpark(), -1);
}

} // namespace
