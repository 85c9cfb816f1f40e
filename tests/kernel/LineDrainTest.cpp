// WriteFile on a port returns once its bytes are on their way at the line rate, and a
// pacing wait begins only once they have left the line - on a pseudo-terminal that
// behaves as a serial line of its configured speed (kernel/testing/LineModel.h): a
// 16550, a USB adapter without a transmitter flag, an FTDI adapter whose flag lags
// 16 ms behind the line, and one whose flag never clears. A call that waits for the port
// ends when another thread cancels it. Every bound here is a lower bound, a generous
// upper one, or a count of long gaps with room for a busy machine.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "KernelTestSupport.h"
#include "kernel/Kernel.h"
#include "kernel/testing/LineModel.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::microseconds;

// A write may return this many characters ahead of the line: a 16550's transmit FIFO.
constexpr int kLeadChars = 16;

using ktest::OpenPort;

const char* KindName(KernelLine kind) {
    switch (kind) {
    case KernelLine::Uart:
        return "uart";
    case KernelLine::Adapter:
        return "adapter";
    case KernelLine::Ftdi:
        return "ftdi";
    case KernelLine::FtdiBusy:
        return "ftdi_busy";
    default:
        return "none";
    }
}

std::string KindParamName(const ::testing::TestParamInfo<KernelLine>& info) {
    return KindName(info.param);
}

// A pacing wait: the time at which it began.
Clock::time_point PacingWait() {
    HANDLE hEvent = CreateEventA(nullptr, FALSE, FALSE, "warten");
    WaitForSingleObject(hEvent, 0);
    const Clock::time_point at = Clock::now();
    CloseHandle(hEvent);
    return at;
}

// A pseudo-terminal always carries 8 data bits and no parity; speed and stop bits
// are its own.
struct LineCase {
    KernelLine kind;
    DWORD baud;
    BYTE stopBits;
    int bits; // start, data, parity and stop bits of one character
    int nBytes;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << KindName(c.kind) << " " << c.baud << " baud, " << c.bits << " bits";
}

// COM1 is a fresh pseudo-terminal modelled as a line; a thread reads what it carries.
class ModelledLine : public ::testing::Test {
protected:
    Pty m_pty;
    std::unique_ptr<ktest::ScopedEnv> m_env;
    HANDLE m_hPort = INVALID_HANDLE_VALUE;
    std::future<std::vector<unsigned char>> m_peer;

    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        m_env = std::make_unique<ktest::ScopedEnv>("KORVANTO_COM1", m_pty.Path().c_str());
    }
    void TearDown() override {
        if (m_hPort != INVALID_HANDLE_VALUE)
            CloseHandle(m_hPort);
        KernelModelLine(KernelLine::None);
    }
    void Open(KernelLine kind, DWORD baud = 1200, BYTE stopBits = ONESTOPBIT) {
        KernelModelLine(kind);
        m_hPort = OpenPort("COM1");
        ASSERT_NE(m_hPort, INVALID_HANDLE_VALUE) << GetLastError();
        DCB dcb{};
        ASSERT_TRUE(GetCommState(m_hPort, &dcb));
        dcb.BaudRate = baud;
        dcb.StopBits = stopBits;
        ASSERT_TRUE(SetCommState(m_hPort, &dcb)) << GetLastError();
    }
    void SetHandshake(bool bOn) {
        DCB dcb{};
        ASSERT_TRUE(GetCommState(m_hPort, &dcb));
        dcb.fOutxCtsFlow = bOn ? TRUE : FALSE; // and nobody raises CTS
        ASSERT_TRUE(SetCommState(m_hPort, &dcb));
    }
    // Closes the port: TRUE, or FALSE with the error.
    BOOL Close(DWORD& dwError) {
        const BOOL bOk = CloseHandle(m_hPort);
        dwError = bOk ? ERROR_SUCCESS : GetLastError();
        m_hPort = INVALID_HANDLE_VALUE;
        return bOk;
    }
    void Read(size_t n) {
        m_peer = std::async(std::launch::async,
                            [this, n] { return ktest::ReadFromPeer(m_pty.Master(), n); });
    }
    Clock::time_point IdleAt() {
        Clock::time_point at{};
        EXPECT_TRUE(KernelModelledLineIdleAt(m_hPort, at));
        return at;
    }
};

class LineTime : public ModelledLine, public ::testing::WithParamInterface<LineCase> {};

// The writer is never more than a FIFO's worth of characters ahead of the line; the
// pause after it begins only once the line is idle.
TEST_P(LineTime, WriteReturnsOnItsWayAndThePauseAfterTheLine) {
    const LineCase& c = GetParam();
    Open(c.kind, c.baud, c.stopBits);
    const std::vector<unsigned char> data(static_cast<size_t>(c.nBytes), 0x55);
    Read(2 * data.size());
    const microseconds charTime(1000000LL * c.bits / c.baud);
    const microseconds lineTime = c.nBytes * charTime;
    const microseconds lead = kLeadChars * charTime;

    const Clock::time_point start = Clock::now();
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(m_hPort, data.data(), static_cast<DWORD>(data.size()), &n, nullptr))
        << GetLastError();
    const Clock::time_point end = Clock::now();
    EXPECT_GE(end - start, lineTime - lead);
    EXPECT_GE(end, IdleAt() - lead) << "the writer ran ahead of the line";
    EXPECT_GE(PacingWait(), IdleAt()) << "the pause began before the line had carried it";

    // One byte a call, as the jobs write: each is on its way when the call returns.
    const Clock::time_point again = Clock::now();
    for (int i = 0; i < c.nBytes; ++i) {
        ASSERT_TRUE(WriteFile(m_hPort, data.data(), 1, &n, nullptr)) << "byte " << i;
        ASSERT_GE(Clock::now(), IdleAt() - lead) << "byte " << i;
    }
    EXPECT_GE(Clock::now() - again, lineTime - lead);
    EXPECT_GE(PacingWait(), IdleAt());
    EXPECT_EQ(m_peer.get().size(), 2 * data.size());
    DWORD dwError = 0;
    EXPECT_TRUE(Close(dwError)) << dwError;
}

INSTANTIATE_TEST_SUITE_P(Table, LineTime,
                         ::testing::Values(LineCase{KernelLine::Uart, 1200, ONESTOPBIT, 10, 24},
                                           LineCase{KernelLine::Adapter, 1200, ONESTOPBIT, 10, 24},
                                           LineCase{KernelLine::Ftdi, 1200, ONESTOPBIT, 10, 24},
                                           LineCase{KernelLine::FtdiBusy, 1200, ONESTOPBIT, 10, 24},
                                           LineCase{KernelLine::Uart, 2400, TWOSTOPBITS, 11, 24},
                                           LineCase{KernelLine::Ftdi, 2400, TWOSTOPBITS, 11, 24},
                                           LineCase{KernelLine::Adapter, 9600, ONESTOPBIT, 10,
                                                    96}));

// The gaps the line sees between bytes written one at a time: the time from one
// byte's last bit to the next byte's first. A busy machine may hold the writer back
// now and then, so up to one gap in five may be long; a drain that polls in jiffies,
// or that waits for a flag refreshed every 16 ms, leaves a long gap after nearly
// every byte, and one that waits for a flag that never clears fails the write.
class LineGaps : public ModelledLine, public ::testing::WithParamInterface<KernelLine> {};

TEST_P(LineGaps, BytesFollowEachOtherWithoutAnIdleLine) {
    Open(GetParam());
    const int kBytes = 60;
    Read(kBytes);
    const microseconds charTime(8333);
    std::vector<Clock::time_point> idleAt;
    for (int i = 0; i < kBytes; ++i) {
        const BYTE b = static_cast<BYTE>(i);
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(m_hPort, &b, 1, &n, nullptr))
            << "byte " << i << ": " << GetLastError();
        idleAt.push_back(IdleAt());
    }
    EXPECT_EQ(m_peer.get().size(), static_cast<size_t>(kBytes));

    std::vector<long long> gapsUs;
    for (size_t i = 1; i < idleAt.size(); ++i)
        gapsUs.push_back(duration_cast<microseconds>(idleAt[i] - idleAt[i - 1] - charTime).count());
    const long long nLong =
        std::count_if(gapsUs.begin(), gapsUs.end(), [](long long us) { return us > 2000; });
    std::sort(gapsUs.begin(), gapsUs.end());
    EXPECT_LE(nLong, static_cast<long long>(gapsUs.size() / 5))
        << "median gap " << gapsUs[gapsUs.size() / 2] << " us, longest " << gapsUs.back() << " us";
}

INSTANTIATE_TEST_SUITE_P(Table, LineGaps,
                         ::testing::Values(KernelLine::Uart, KernelLine::Adapter, KernelLine::Ftdi,
                                           KernelLine::FtdiBusy),
                         KindParamName);

// A queue that does not move fails the write within the stall limit, whatever the
// flag says; what was queued is dropped, and once the line moves again the port works.
// A USB adapter takes what its buffer holds before the kernel's queue stands still.
class LineStall : public ModelledLine, public ::testing::WithParamInterface<KernelLine> {};

TEST_P(LineStall, QueueThatStopsFailsTheWriteInsteadOfHanging) {
    Open(GetParam());
    SetHandshake(true);
    const std::vector<BYTE> frame(GetParam() == KernelLine::Uart ? 3 : 3 + 128, 0xEB);
    const Clock::time_point start = Clock::now();
    std::future<DWORD> wrote = std::async(std::launch::async, [&] {
        DWORD n = 0;
        return WriteFile(m_hPort, frame.data(), static_cast<DWORD>(frame.size()), &n, nullptr)
                   ? ERROR_SUCCESS
                   : GetLastError();
    });
    // The stall limit is 2 s; a queue that stands still is given no more than that.
    ASSERT_EQ(wrote.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(wrote.get(), static_cast<DWORD>(ETIMEDOUT));
    EXPECT_TRUE(ktest::SystemText(ETIMEDOUT).has_value());
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(2)); // a line is given time to move

    SetHandshake(false);
    const BYTE b = 0x42;
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(m_hPort, &b, 1, &n, nullptr)) << GetLastError();
    PacingWait();
    DWORD dwError = 0;
    EXPECT_TRUE(Close(dwError)) << "the failure was the write's, reported then: " << dwError;
}

INSTANTIATE_TEST_SUITE_P(Table, LineStall,
                         ::testing::Values(KernelLine::Uart, KernelLine::Ftdi,
                                           KernelLine::FtdiBusy),
                         KindParamName);

// A UART whose transmitter stops with the bytes in its FIFO: the write had them on
// their way, the pause gives the line the stall limit and then goes on, and closing
// the port reports that they never left.
TEST_F(ModelledLine, TransmitterThatStopsIsReportedWhenThePortCloses) {
    Open(KernelLine::Uart);
    ASSERT_TRUE(KernelStopModelledTransmitter(m_hPort));
    const BYTE frame[3] = {0xEB, 0x98, 0x12};
    DWORD dwWritten = 0;

    // The pause waits for the lines its own thread wrote to: write and pause in one.
    const Clock::time_point start = Clock::now();
    std::future<Clock::time_point> paused = std::async(std::launch::async, [&] {
        DWORD n = 0;
        dwWritten = WriteFile(m_hPort, frame, 3, &n, nullptr) ? n : 0;
        return PacingWait();
    });
    ASSERT_EQ(paused.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(dwWritten, 3u);
    EXPECT_GE(paused.get() - start, std::chrono::seconds(2));
    DWORD dwError = 0;
    EXPECT_FALSE(Close(dwError));
    EXPECT_EQ(dwError, static_cast<DWORD>(ETIMEDOUT));
}

// A call that the far end holds up: a write to a pseudo-terminal nobody reads (its
// buffer fills), a read from one nobody writes to, a write whose line flow control holds
// (the drain waits for it). Another thread's CancelIoEx ends it at once: it fails with
// ECANCELED, not with the stall's ETIMEDOUT 2 s later; what was still queued is dropped,
// closing the port reports nothing, and the port works again.
struct CancelCase {
    const char* name;
    KernelLine kind;
    bool bRead;
    bool bHeld; // hardware handshake on, and nobody raises CTS
    DWORD nBytes;
};

class CancelCall : public ModelledLine, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelCall, EndsTheCallUnderWay) {
    const CancelCase& c = GetParam();
    Open(c.kind);
    if (c.bHeld)
        SetHandshake(true);
    std::vector<BYTE> buffer(c.nBytes, 0x55);
    struct Outcome {
        BOOL bOk;
        DWORD dwError;
        DWORD nDone;
    };
    std::future<Outcome> call = std::async(std::launch::async, [&] {
        DWORD n = 0;
        const BOOL bOk = c.bRead ? ReadFile(m_hPort, buffer.data(), c.nBytes, &n, nullptr)
                                 : WriteFile(m_hPort, buffer.data(), c.nBytes, &n, nullptr);
        return Outcome{bOk, bOk ? ERROR_SUCCESS : GetLastError(), n};
    });
    // Once the call is under way (it cannot end without the far end).
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
    while (!CancelIoEx(m_hPort, nullptr) && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (call.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        m_pty.CloseMaster(); // ends the call, so that the test ends
        FAIL() << "the cancel did not end the call";
    }
    const Outcome outcome = call.get();
    EXPECT_FALSE(outcome.bOk);
    EXPECT_EQ(outcome.dwError, static_cast<DWORD>(ECANCELED));
    if (!c.bHeld) { // a held write had handed every byte over: the drain dropped them
        EXPECT_LT(outcome.nDone, c.nBytes);
    }
    EXPECT_FALSE(CancelIoEx(m_hPort, nullptr)) << "nothing is under way any more";
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);

    SetHandshake(false);
    ktest::ReadFromPeer(m_pty.Master(), c.bRead ? 0 : outcome.nDone, 10000);
    Read(1);
    const BYTE b = 0x42;
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(m_hPort, &b, 1, &n, nullptr)) << GetLastError();
    PacingWait();
    EXPECT_EQ(m_peer.get(), std::vector<unsigned char>{b});
    DWORD dwError = 0;
    EXPECT_TRUE(Close(dwError)) << "the cancel was the write's, reported then: " << dwError;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CancelCall,
    ::testing::Values(CancelCase{"write_unread", KernelLine::None, false, false, 1 << 20},
                      CancelCase{"read_silent", KernelLine::None, true, false, 1},
                      CancelCase{"write_uart_held", KernelLine::Uart, false, true, 3},
                      CancelCase{"write_ftdi_held", KernelLine::Ftdi, false, true, 3 + 128}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a call under way on a port is cancelled: none on an idle port, none on a file.
TEST_F(ModelledLine, CancelFindsNothingWhenNothingIsUnderWay) {
    Open(KernelLine::Uart);
    EXPECT_FALSE(CancelIoEx(m_hPort, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
    EXPECT_TRUE(ktest::SystemText(ERROR_NOT_FOUND).has_value());
    TempDir dir;
    const std::string path = dir.WriteFile("image.bin", {1, 2, 3});
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CancelIoEx(hFile, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
    EXPECT_TRUE(CloseHandle(hFile));
    EXPECT_FALSE(CancelIoEx(hFile, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(EBADF));
}

// Two ports, each written and paced by its own thread: a pause on one waits for its own
// line only, not for the other's stream, which still has seconds to go.
TEST(TwoPorts, PauseOnOnePortDoesNotWaitForTheOtherPortsLine) {
    Pty ptyA, ptyB;
    ASSERT_TRUE(ptyA.Ok() && ptyB.Ok());
    ktest::ScopedEnv envA("KORVANTO_COM1", ptyA.Path().c_str());
    ktest::ScopedEnv envB("KORVANTO_COM2", ptyB.Path().c_str());
    KernelModelLine(KernelLine::Uart);
    HANDLE hA = OpenPort("COM1");
    HANDLE hB = OpenPort("COM2");
    ASSERT_NE(hA, INVALID_HANDLE_VALUE);
    ASSERT_NE(hB, INVALID_HANDLE_VALUE);
    for (HANDLE h : {hA, hB}) {
        DCB dcb{};
        ASSERT_TRUE(GetCommState(h, &dcb));
        dcb.BaudRate = 1200;
        ASSERT_TRUE(SetCommState(h, &dcb));
    }
    // 600 bytes: 5 s of line on COM2.
    const std::vector<unsigned char> stream(600, 0x55);
    auto peerB = std::async(std::launch::async, [&] {
        return ktest::ReadFromPeer(ptyB.Master(), stream.size(), 30000);
    });
    auto writerB = std::async(std::launch::async, [&] {
        DWORD n = 0;
        return WriteFile(hB, stream.data(), static_cast<DWORD>(stream.size()), &n, nullptr);
    });
    Clock::time_point idleB{};
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(4);
    while (!KernelModelledLineIdleAt(hB, idleB) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const BYTE command = 0x0F;
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(hA, &command, 1, &n, nullptr));
    PacingWait();
    ASSERT_TRUE(KernelModelledLineIdleAt(hB, idleB));
    EXPECT_GT(idleB - Clock::now(), std::chrono::seconds(2))
        << "the pause on COM1 waited for the line of COM2";

    EXPECT_TRUE(writerB.get());
    EXPECT_EQ(peerB.get().size(), stream.size());
    EXPECT_EQ(ktest::ReadFromPeer(ptyA.Master(), 1), std::vector<unsigned char>{command});
    EXPECT_TRUE(CloseHandle(hA));
    EXPECT_TRUE(CloseHandle(hB));
    KernelModelLine(KernelLine::None);
}

} // namespace
