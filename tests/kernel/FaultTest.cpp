// Injected faults: the chosen call fails with the chosen error, without the real call.
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <termios.h>

#include "KernelTestSupport.h"
#include "kernel/Kernel.h"
#include "kernel/testing/KernelTesting.h"

namespace {

// The fixture opens COM1, which the environment maps to a pseudo-terminal, so the port calls run
// on a real device while faults are injected.
class Fault : public ::testing::Test {
protected:
    Pty m_pty;
    TempDir m_dir;
    // The variable is held by pointer because its value, the pty's path, is known only after SetUp
    // has checked the pty.
    std::unique_ptr<ktest::ScopedEnv> m_env;
    HANDLE m_hPort = INVALID_HANDLE_VALUE;

    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        m_env = std::make_unique<ktest::ScopedEnv>("KORVANTO_COM1", m_pty.Path().c_str());
        m_hPort = OpenPort();
        ASSERT_NE(m_hPort, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        // Faults that never fired are cleared so they cannot hit a later test; the port is closed
        // unless a test has already set m_hPort to INVALID_HANDLE_VALUE.
        KernelClearFaults();
        if (m_hPort != INVALID_HANDLE_VALUE)
            CloseHandle(m_hPort);
    }
    static HANDLE OpenPort() { return ktest::OpenPort("COM1"); }
    BOOL WriteByte(BYTE b) {
        DWORD n = 0;
        return WriteFile(m_hPort, &b, 1, &n, nullptr);
    }
};

TEST_F(Fault, CreateFileFailsWithoutOpening) {
    const std::string path = m_dir.WriteText("f.bin", "x");
    // Without a count the fault fires on the next CreateFile only; the open right after it
    // succeeds.
    KernelInjectFault(KernelFault::CreateFile, EACCES);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EACCES));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE); // fired once
    CloseHandle(h);
}

TEST_F(Fault, GetCommStateFails) {
    KernelInjectFault(KernelFault::GetCommState, EIO);
    DCB dcb{};
    EXPECT_FALSE(GetCommState(m_hPort, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
    EXPECT_TRUE(GetCommState(m_hPort, &dcb));
}

TEST_F(Fault, SetCommStateFailsAndLeavesTheSettings) {
    DCB dcb;
    ASSERT_TRUE(GetCommState(m_hPort, &dcb));
    dcb.BaudRate = 2400;
    KernelInjectFault(KernelFault::SetCommState, EINVAL);
    EXPECT_FALSE(SetCommState(m_hPort, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EINVAL));
    termios t{};
    tcgetattr(m_pty.Slave(), &t);
    // The failed call must not reach the line, so the slave's output speed is still not 2400 until
    // the second, real call.
    EXPECT_NE(cfgetospeed(&t), static_cast<speed_t>(B2400));
    EXPECT_TRUE(SetCommState(m_hPort, &dcb));
    tcgetattr(m_pty.Slave(), &t);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
}

TEST_F(Fault, WriteFileFailsAndNothingReachesTheLine) {
    KernelInjectFault(KernelFault::WriteFile, EIO);
    EXPECT_FALSE(WriteByte(0x01));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
    EXPECT_TRUE(WriteByte(0x02));
    // The failed write sends nothing, so only 0x02 arrives at the master side.
    EXPECT_EQ(ktest::ReadFromPeer(m_pty.Master(), 2, 300), std::vector<unsigned char>{0x02});
}

TEST_F(Fault, NthCallFailsOnlyThatOne) {
    // A count of 3 lets the first two WriteFile calls pass and fails only the third; the bytes
    // before and after it still arrive in order.
    KernelInjectFault(KernelFault::WriteFile, ENOSPC, 3);
    EXPECT_TRUE(WriteByte(0x01));
    EXPECT_TRUE(WriteByte(0x02));
    EXPECT_FALSE(WriteByte(0x03));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOSPC));
    EXPECT_TRUE(WriteByte(0x04));
    EXPECT_EQ(ktest::ReadFromPeer(m_pty.Master(), 4, 300),
              (std::vector<unsigned char>{0x01, 0x02, 0x04}));
}

// Each operation keeps its own count. The GetCommState call does not move the WriteFile count on,
// so the second WriteFile is the one that fails.
TEST_F(Fault, PendingFaultsOfDifferentOperationsCountApart) {
    KernelInjectFault(KernelFault::WriteFile, EIO, 2);
    KernelInjectFault(KernelFault::GetCommState, EPERM, 1);
    DCB dcb{};
    EXPECT_TRUE(WriteByte(0x01));
    EXPECT_FALSE(GetCommState(m_hPort, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EPERM));
    EXPECT_FALSE(WriteByte(0x02));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
}

TEST_F(Fault, ReadFileFailsWithoutConsumingAByte) {
    HANDLE h = CreateFileA(m_dir.WriteText("f.bin", "AB").c_str(), GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    KernelInjectFault(KernelFault::ReadFile, EIO);
    char c = 0;
    // n starts at 9 so the check below proves the failed read sets it to 0.
    DWORD n = 9;
    EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
    EXPECT_EQ(n, 0u);
    // The failed read took no byte from the file, so the next read still gets 'A'.
    EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(c, 'A');
    CloseHandle(h);
}

TEST_F(Fault, CloseHandleFailsAndThePortStaysOpen) {
    KernelInjectFault(KernelFault::CloseHandle, EIO);
    EXPECT_FALSE(CloseHandle(m_hPort));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EIO));
    // The port is still held after the failed close, so a second open fails while the old handle
    // still writes.
    EXPECT_EQ(OpenPort(), INVALID_HANDLE_VALUE); // still held
    EXPECT_TRUE(WriteByte(0x07));
    EXPECT_TRUE(CloseHandle(m_hPort));
    m_hPort = OpenPort();
    EXPECT_NE(m_hPort, INVALID_HANDLE_VALUE);
}

TEST_F(Fault, ClearDropsPendingFaults) {
    KernelInjectFault(KernelFault::WriteFile, EIO);
    KernelInjectFault(KernelFault::CloseHandle, EIO, 2);
    KernelClearFaults();
    EXPECT_TRUE(WriteByte(0x01));
    EXPECT_TRUE(CloseHandle(m_hPort));
    // The handle is already closed here, so it is marked invalid to keep TearDown from closing it
    // again.
    m_hPort = INVALID_HANDLE_VALUE;
}

} // namespace
