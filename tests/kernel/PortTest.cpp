// Serial ports on real pseudo-terminals: names, exclusivity, raw bytes, hang-up.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>

#include "KernelTestSupport.h"
#include "kernel/Kernel.h"
#include "kernel/PortName.h"
#include "kernel/linux/SerialPort.h"

namespace {

using ktest::OpenPort;

// COM1 stands for a fresh pseudo-terminal.
class Port : public ::testing::Test {
protected:
    // The pseudo-terminal that COM1 stands for: the port opens its path, the tests read its
    // settings through Slave() and play the device on Master().
    Pty m_pty;
    std::unique_ptr<ktest::ScopedEnv> m_env;
    // TearDown closes this handle unless a test has closed it and set it back to
    // INVALID_HANDLE_VALUE itself.
    HANDLE m_hPort = INVALID_HANDLE_VALUE;

    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        // From here on every OpenPort("COM1") in a test reaches this pseudo-terminal's path
        // through the variable; PortPath below shows the mapping.
        m_env = std::make_unique<ktest::ScopedEnv>("KORVANTO_COM1", m_pty.Path().c_str());
    }
    void TearDown() override {
        if (m_hPort != INVALID_HANDLE_VALUE)
            CloseHandle(m_hPort);
    }
    void Open() {
        m_hPort = OpenPort("COM1");
        ASSERT_NE(m_hPort, INVALID_HANDLE_VALUE) << GetLastError();
    }
    // Settings belong to the terminal device, so reading them through the slave shows what the
    // port's own open has set; a failed tcgetattr leaves all fields zero.
    termios PortSettings() {
        termios t{};
        tcgetattr(m_pty.Slave(), &t);
        return t;
    }
    // Reads n bytes from the port, failing instead of hanging when they do not come.
    std::vector<unsigned char> ReadFromPort(DWORD n) {
        // ReadFile runs on its own thread so the test thread can give up after a timeout; the
        // buffer is cut to the bytes received, and is empty when the read fails.
        std::future<std::vector<unsigned char>> done = std::async(std::launch::async, [&] {
            std::vector<unsigned char> buf(n);
            DWORD got = 0;
            if (!ReadFile(m_hPort, buf.data(), n, &got, nullptr))
                got = 0;
            buf.resize(got);
            return buf;
        });
        // Closing the master hangs up the terminal, so a ReadFile still blocked returns and the
        // get() below cannot wait forever.
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ADD_FAILURE() << "the port did not receive " << n << " bytes";
            m_pty.CloseMaster(); // ends the read
        }
        return done.get();
    }
};

TEST_F(Port, AllByteValuesPassUnalteredBothWaysAfterCookedMode) {
    // The terminal is made cooked first, so only Open itself can have made it raw.
    ktest::MakeCooked(m_pty.Slave());
    Open();
    const std::vector<unsigned char> all = ktest::AllByteValues();

    DWORD n = 0;
    // All 256 values in one call must reach the master in order and unchanged.
    ASSERT_TRUE(WriteFile(m_hPort, all.data(), 256, &n, nullptr));
    EXPECT_EQ(n, 256u);
    EXPECT_EQ(ktest::ReadFromPeer(m_pty.Master(), 256), all);

    for (unsigned char b : all) // as the device jobs write: one byte per call
        ASSERT_TRUE(WriteFile(m_hPort, &b, 1, &n, nullptr));
    EXPECT_EQ(ktest::ReadFromPeer(m_pty.Master(), 256), all);
    EXPECT_FALSE(ktest::PeerHasData(m_pty.Master(), 100)); // nothing extra (no CR before LF)

    // The other way: bytes the device sends must reach the port as sent.
    ktest::WriteToPeer(m_pty.Master(), all);
    EXPECT_EQ(ReadFromPort(256), all);
    EXPECT_FALSE(ktest::PeerHasData(m_pty.Master(), 200)); // nothing echoed
}

TEST_F(Port, OpenedPortIsRawWithModemLinesIgnored) {
    ktest::MakeCooked(m_pty.Slave());
    Open();
    const termios t = PortSettings();
    // With ICANON, ISIG and IEXTEN off, bytes are neither held back until a line end nor turned
    // into signals or line edits; with echo off, nothing goes back to the device.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
    // No input byte is translated, dropped or taken for XON/XOFF flow control, and ISTRIP off
    // keeps the eighth bit.
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    // CLOCAL makes the port ignore the modem lines and CREAD lets it receive; VMIN 1 lets a read
    // return as soon as one byte is there.
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cc[VMIN], 1);
}

TEST_F(Port, SecondOpenOfAHeldPortIsBusyUntilClosed) {
    Open();
    EXPECT_EQ(OpenPort("COM1"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBUSY));
    {
        // The C locale makes the system text English, so it can be compared word for word.
        ktest::ScopedLocale c("C");
        // Its first line; the holder it names follows (PortRefusalTest).
        const std::string text = ktest::SystemText(EBUSY).value_or("");
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  "Device or resource busy (" + m_pty.Path() + ")");
    }
    EXPECT_EQ(OpenPort("com1"), INVALID_HANDLE_VALUE); // the same port by another spelling
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBUSY));

    // After the close the same name opens again; TearDown closes the new handle.
    ASSERT_TRUE(CloseHandle(m_hPort));
    m_hPort = OpenPort("COM1");
    EXPECT_NE(m_hPort, INVALID_HANDLE_VALUE);
}

TEST_F(Port, ExclusiveMarkIsSetWhileHeldAndClearedOnClose) {
    Open();
    int excl = 0;
    // TIOCGEXCL reads the exclusive mark the port's open has set on the terminal.
    ASSERT_EQ(ioctl(m_pty.Slave(), TIOCGEXCL, &excl), 0);
    EXPECT_EQ(excl, 1);
    ASSERT_TRUE(CloseHandle(m_hPort));
    m_hPort = INVALID_HANDLE_VALUE;
    ASSERT_EQ(ioctl(m_pty.Slave(), TIOCGEXCL, &excl), 0);
    EXPECT_EQ(excl, 0); // a user without root can open it again
}

// A second open that is refused must not clear the mark of the handle that still holds the port.
TEST_F(Port, FailedSecondOpenLeavesTheHoldersMark) {
    Open();
    ASSERT_EQ(OpenPort("COM1"), INVALID_HANDLE_VALUE);
    int excl = 0;
    ASSERT_EQ(ioctl(m_pty.Slave(), TIOCGEXCL, &excl), 0);
    EXPECT_EQ(excl, 1);
}

TEST_F(Port, HangUpMakesWriteFail) {
    Open();
    const BYTE b = 0xEB;
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(m_hPort, &b, 1, &n, nullptr));
    // Closing the master hangs up the terminal, so the next write fails with EIO, and closing the
    // hung-up handle must still succeed.
    m_pty.CloseMaster();
    EXPECT_FALSE(WriteFile(m_hPort, &b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
    EXPECT_TRUE(ktest::SystemText(GetLastError()).has_value());
    EXPECT_TRUE(CloseHandle(m_hPort));
    m_hPort = INVALID_HANDLE_VALUE;
}

TEST_F(Port, LargeWriteIsCompleteWhileThePeerReadsSlowly) {
    Open();
    // 64 KiB is more than the pseudo-terminal buffers, so WriteFile has to go on after partial
    // writes while the peer reads. The pattern shifts every 256 bytes: byte 1 is 7, byte 256 is
    // 1793 mod 256 = 1, not 0, so a lost or repeated block shows.
    std::vector<unsigned char> data(64 * 1024);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7 + i / 256);
    // The peer reads on another thread because WriteFile returns only when every byte is written.
    std::future<std::vector<unsigned char>> peer = std::async(
        std::launch::async, [&] { return ktest::ReadFromPeer(m_pty.Master(), data.size()); });
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(m_hPort, data.data(), static_cast<DWORD>(data.size()), &n, nullptr));
    EXPECT_EQ(n, data.size());
    EXPECT_EQ(peer.get(), data);
}

// The handler does nothing: SIGUSR1 should only interrupt the blocked write, where its default
// action would end the process.
extern "C" void IgnoreSignal(int) {}

TEST_F(Port, InterruptedWriteGoesOnToTheEnd) {
    Open();
    struct sigaction sa {};
    struct sigaction old {};
    sa.sa_handler = IgnoreSignal;
    sa.sa_flags = 0; // no SA_RESTART: a blocked write returns early
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);

    std::vector<unsigned char> data(64 * 1024, 0x5A);
    std::atomic<bool> done{false};
    pthread_t writer{};
    std::promise<pthread_t> started;
    std::future<BOOL> wrote = std::async(std::launch::async, [&] {
        // The writer hands over its thread id so the signals reach that thread and no other.
        started.set_value(pthread_self());
        DWORD n = 0;
        const BOOL ok =
            WriteFile(m_hPort, data.data(), static_cast<DWORD>(data.size()), &n, nullptr) &&
            n == data.size();
        done = true;
        return ok;
    });
    writer = started.get_future().get();
    for (int i = 0; i < 5 && !done; ++i) { // the pty's buffer is full: the writer blocks
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Each signal breaks off the blocked write early; WriteFile has to go on with the rest.
        pthread_kill(writer, SIGUSR1);
    }
    // Draining the master lets the writer finish; the result is awaited only afterwards.
    EXPECT_EQ(ktest::ReadFromPeer(m_pty.Master(), data.size()).size(), data.size());
    EXPECT_TRUE(wrote.get());
    sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(Port, PathThatIsNoTerminalOpensButHasNoSettings) {
    // /dev/null opens as a port but is no terminal: both comm settings calls fail with ENOTTY,
    // while writing still works.
    ktest::ScopedEnv devnull("KORVANTO_COM2", "/dev/null");
    HANDLE h = OpenPort("COM2");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    EXPECT_FALSE(GetCommState(h, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOTTY));
    EXPECT_FALSE(SetCommState(h, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOTTY));
    const BYTE b = 1;
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, &b, 1, &n, nullptr));
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Port, DirectoryAsPortPathFails) {
    // The root directory as a port path fails with EISDIR as the error.
    ktest::ScopedEnv dir("KORVANTO_COM4", "/");
    EXPECT_EQ(OpenPort("COM4"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EISDIR));
}

// Every spelling of COM1 reaches the pseudo-terminal the environment names.
class PortNameSpelling : public Port, public ::testing::WithParamInterface<const char*> {};

TEST_P(PortNameSpelling, OpensThePathFromTheEnvironment) {
    m_hPort = OpenPort(GetParam());
    ASSERT_NE(m_hPort, INVALID_HANDLE_VALUE);
    const BYTE b = 0x42;
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(m_hPort, &b, 1, &n, nullptr));
    EXPECT_EQ(ktest::ReadFromPeer(m_pty.Master(), 1), std::vector<unsigned char>{0x42});
}

INSTANTIATE_TEST_SUITE_P(Table, PortNameSpelling, ::testing::Values("COM1", "com1", "CoM1"));

struct PortPathCase {
    const char* name;
    const char* env;  // value of KORVANTO_COM<n> for the name's n; nullptr: unset
    const char* path; // nullptr: no port name, opened as it stands
};

class PortPath : public ::testing::TestWithParam<PortPathCase> {};

TEST_P(PortPath, MapsNamesToDevices) {
    const PortPathCase& c = GetParam();
    std::vector<std::unique_ptr<ktest::ScopedEnv>> env;
    // Every variable any case could read is unset first, so the machine's own environment cannot
    // change a result.
    for (const char* var : {"KORVANTO_COM1", "KORVANTO_COM2", "KORVANTO_COM3", "KORVANTO_COM4",
                            "KORVANTO_COM5", "KORVANTO_COM12", "KORVANTO_COM256"})
        env.push_back(std::make_unique<ktest::ScopedEnv>(var, nullptr));
    if (c.env) {
        // Skipping the first three characters keeps the number whatever their case: "com12" sets
        // KORVANTO_COM12.
        const std::string var = std::string("KORVANTO_COM") + (c.name + 3);
        env.push_back(std::make_unique<ktest::ScopedEnv>(var.c_str(), c.env));
    }
    // A name that maps to nothing comes back as it stands, as in "COM257" giving "COM257".
    EXPECT_EQ(PortDeviceName(c.name), c.path ? c.path : c.name);
}

// Without a variable COMn maps to /dev/ttyS(n-1) for n from 1 to 256, and an empty variable counts
// as unset. Zero, a leading zero, a trailing space or colon, or a prefix leave the name unmapped.
INSTANTIATE_TEST_SUITE_P(
    Table, PortPath,
    ::testing::Values(
        PortPathCase{"COM1", nullptr, "/dev/ttyS0"}, PortPathCase{"com2", nullptr, "/dev/ttyS1"},
        PortPathCase{"Com3", nullptr, "/dev/ttyS2"}, PortPathCase{"cOM4", nullptr, "/dev/ttyS3"},
        PortPathCase{"COM2", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        PortPathCase{"com4", "/tmp/my port", "/tmp/my port"},
        PortPathCase{"COM3", "", "/dev/ttyS2"}, PortPathCase{"COM5", nullptr, "/dev/ttyS4"},
        PortPathCase{"com12", nullptr, "/dev/ttyS11"},
        PortPathCase{"COM12", "/dev/ttyUSB3", "/dev/ttyUSB3"},
        PortPathCase{"COM256", nullptr, "/dev/ttyS255"}, PortPathCase{"COM257", nullptr, nullptr},
        PortPathCase{"COM1000", nullptr, nullptr}, PortPathCase{"COM0", nullptr, nullptr},
        PortPathCase{"COM07", nullptr, nullptr}, PortPathCase{"COM-1", nullptr, nullptr},
        PortPathCase{"COM", nullptr, nullptr}, PortPathCase{"COM1 ", nullptr, nullptr},
        PortPathCase{"COM1:", nullptr, nullptr}, PortPathCase{"XCOM1", nullptr, nullptr},
        PortPathCase{"/dev/ttyS0", nullptr, nullptr}, PortPathCase{"", nullptr, nullptr}));

TEST(PortPathEnvironment, OnlyTheVariableOfThatPortCounts) {
    ktest::ScopedEnv one("KORVANTO_COM1", "/dev/pts/77");
    ktest::ScopedEnv two("KORVANTO_COM2", nullptr);
    // Only KORVANTO_COM2 could change COM2, so the variable for COM1 leaves it at /dev/ttyS1.
    EXPECT_EQ(ComPortDeviceName(2), "/dev/ttyS1");
}

} // namespace
