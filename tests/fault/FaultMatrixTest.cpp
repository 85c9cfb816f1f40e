// Every failure a run can meet on its way to the device, one row each: the link is
// opened on a real pseudo-terminal (or on what the row puts in the port's place),
// one job runs on it with a real progress control, the link ends. Each row is
// checked for the exact reports, the exact bytes on the line (so none after the
// failure), the port free afterwards, and no descriptor left open.
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "device/CDeviceLink.h"
#include "kernel/testing/KernelTesting.h"
#include "tests/device/DeviceTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/fault/FaultSupport.h"

namespace {

enum class Port {
    Pty,        // a pseudo-terminal, free
    Missing,    // the path names nothing
    Busy,       // another link holds the pseudo-terminal
    NoTerminal, // /dev/null: opens, but is no terminal
};

enum class Image { None, Good, Missing, EmptyPath, Directory, Fifo, Unreadable, Pattern100 };

enum class FaultJob { None, TransferTest, BlankTest, Write, Verify };

struct Fault {
    KernelFault op;
    DWORD dwError;
    int nCall;
};

struct Report {
    const char* message;
    DWORD dwError;
};

struct FaultRow {
    const char* name;
    Port port = Port::Pty;
    std::vector<Fault> openFaults; // injected before the link opens
    bool bReady = true;            // m_bOpen after opening
    FaultJob job = FaultJob::None;
    Image image = Image::None;
    std::vector<Fault> jobFaults; // injected just before the job
    std::vector<Fault> endFaults; // injected just before the link ends
    int nHangUpAt = -1;           // the peer hangs up once this position is set (-1: never)
    int nTruncateAt = -1;         // the image shrinks to nTruncateAt + 1 bytes there (-1: never)
    BOOL bResult = FALSE;         // what the job returns
    Bytes wire;
    std::vector<Report> reports;
};
void PrintTo(const FaultRow& r, std::ostream* os) {
    *os << r.name;
}

// A row by its named parts; what a row does not name is the plain case: a free
// pseudo-terminal, the link ready, no job, nothing injected, nothing on the line, no
// report, the job (if any) returning FALSE.
class Row {
public:
    explicit Row(const char* name) { m_row.name = name; }
    operator FaultRow() const { return m_row; }

    Row& On(Port port) {
        m_row.port = port;
        return *this;
    }
    Row& OpenFails(KernelFault op, DWORD dwError) {
        m_row.openFaults.push_back({op, dwError, 1});
        return *this;
    }
    Row& NotReady() {
        m_row.bReady = false;
        return *this;
    }
    Row& Runs(FaultJob job, Image image = Image::None) {
        m_row.job = job;
        m_row.image = image;
        return *this;
    }
    // The nCall-th call of op from the job's start on fails.
    Row& JobCallFails(KernelFault op, DWORD dwError, int nCall) {
        m_row.jobFaults.push_back({op, dwError, nCall});
        return *this;
    }
    Row& EndFails(KernelFault op, DWORD dwError) {
        m_row.endFaults.push_back({op, dwError, 1});
        return *this;
    }
    Row& PeerHangsUpAt(int nPos) {
        m_row.nHangUpAt = nPos;
        return *this;
    }
    Row& ImageShrinksAt(int nPos) {
        m_row.nTruncateAt = nPos;
        return *this;
    }
    Row& Succeeds() {
        m_row.bResult = TRUE;
        return *this;
    }
    Row& Line(const Bytes& wire) {
        m_row.wire = wire;
        return *this;
    }
    Row& Reports(const char* message, DWORD dwError) {
        m_row.reports.push_back({message, dwError});
        return *this;
    }

private:
    FaultRow m_row;
};

// Bytes a raw line must pass unaltered: line feed, carriage return, XON, XOFF, ^C.
const Bytes kImage5 = {0x0A, 0x0D, 0x11, 0x13, 0x03};

Bytes Pattern100() {
    Bytes b(100);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 37 + 1);
    return b;
}
Bytes First(const Bytes& b, std::size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

const Bytes kTransfer = Frame(0x80) + Rising(1, 255);

std::vector<FaultRow> Rows() {
    return {
        // On the way to the port.
        Row("PortMissing").On(Port::Missing).NotReady().Reports(kOpenFailed, ENOENT),
        Row("PortBusy").On(Port::Busy).NotReady().Reports(kOpenFailed, EBUSY),
        Row("PortAccessDenied")
            .OpenFails(KernelFault::CreateFile, EACCES)
            .NotReady()
            .Reports(kOpenFailed, EACCES),
        Row("PortNoTerminal")
            .On(Port::NoTerminal)
            .NotReady()
            .Reports(kStateUnread, ENOTTY)
            .Reports(kStateUnchanged, ENOTTY),
        Row("SettingsUnreadable")
            .OpenFails(KernelFault::GetCommState, EIO)
            .Runs(FaultJob::TransferTest)
            .Succeeds()
            .Line(kTransfer)
            .Reports(kStateUnread, EIO),
        Row("SettingsNotApplied")
            .OpenFails(KernelFault::SetCommState, EIO)
            .NotReady()
            .Reports(kStateUnchanged, EIO),
        Row("CloseFails")
            .Runs(FaultJob::TransferTest)
            .EndFails(KernelFault::CloseHandle, EIO)
            .Succeeds()
            .Line(kTransfer)
            .Reports(kCloseFailed, EIO),
        // On the line.
        Row("FrameWriteFails")
            .Runs(FaultJob::Write, Image::Good)
            .JobCallFails(KernelFault::WriteFile, EIO, 1)
            .Reports(kFrameFailed, EIO),
        Row("ByteWriteFailsMidStream")
            .Runs(FaultJob::BlankTest)
            .JobCallFails(KernelFault::WriteFile, EIO, 4)
            .Line(Frame(0x08) + Fill(2, 0xFF))
            .Reports(kByteFailed, EIO),
        Row("ImageByteWriteFails")
            .Runs(FaultJob::Write, Image::Good)
            .JobCallFails(KernelFault::WriteFile, EIO, 3)
            .Line(Frame(0x04) + Bytes{0x0A})
            .Reports(kByteFailed, EIO),
        Row("PeerHangsUp")
            .Runs(FaultJob::BlankTest)
            .PeerHangsUpAt(100)
            .Line(Frame(0x08) + Fill(101, 0xFF))
            .Reports(kByteFailed, EIO),
        // On the way to the image.
        Row("ImageMissing").Runs(FaultJob::Write, Image::Missing).Reports(kImageUnopened, ENOENT),
        Row("ImageEmptyPath")
            .Runs(FaultJob::Verify, Image::EmptyPath)
            .Reports(kImageUnopened, ENOENT),
        Row("ImageIsDirectory")
            .Runs(FaultJob::Write, Image::Directory)
            .Reports(kImageUnopened, EISDIR),
        Row("ImageIsFifo").Runs(FaultJob::Write, Image::Fifo).Reports(kImageUnopened, ENXIO),
        Row("ImageUnreadable")
            .Runs(FaultJob::Verify, Image::Unreadable)
            .Reports(kImageUnopened, EACCES),
        Row("ImageReadFails")
            .Runs(FaultJob::Verify, Image::Good)
            .JobCallFails(KernelFault::ReadFile, EIO, 3)
            .Line(Frame(0x08) + First(kImage5, 2))
            .Reports(kImageUnread, EIO),
        Row("ImageShrinksWhileSent")
            .Runs(FaultJob::Write, Image::Pattern100)
            .ImageShrinksAt(49)
            .Line(Frame(0x04) + First(Pattern100(), 50))
            .Reports(kImageUnread, ERROR_HANDLE_EOF),
    };
}

void Inject(const std::vector<Fault>& faults) {
    for (const Fault& f : faults)
        KernelInjectFault(f.op, f.dwError, f.nCall);
}

class FaultMatrix : public ::testing::TestWithParam<FaultRow> {
protected:
    // The first box and the first bar of the process may open what the windowing
    // system keeps for good (fonts, caches): let that happen before counting.
    static void SetUpTestSuite() {
        BarSpy bar;
        BoxLog boxes;
        MessageBoxA(nullptr, "warm-up", "warm-up", MB_OK | MB_ICONERROR);
        bar.Bar()->SetRange(0, 10);
        bar.Bar()->SetPos(5);
    }
    void SetUp() override { KernelClearFaults(); }
    void TearDown() override {
        KernelClearFaults();
        unsetenv("KORVANTO_COM1");
    }

    std::string PortPath(const FaultRow& row) const {
        switch (row.port) {
        case Port::Missing:
            return dir.Path("no-such-port");
        case Port::NoTerminal:
            return "/dev/null";
        default:
            return line.SlavePath();
        }
    }

    std::string ImagePath(const FaultRow& row) {
        switch (row.image) {
        case Image::None:
        case Image::EmptyPath:
            return "";
        case Image::Good:
            return dir.WriteFile("image.bin", kImage5);
        case Image::Pattern100:
            return dir.WriteFile("image.bin", Pattern100());
        case Image::Missing:
            return dir.Path("missing.bin");
        case Image::Directory:
            return dir.Path(".");
        case Image::Fifo:
            EXPECT_EQ(mkfifo(dir.Path("fifo.bin").c_str(), 0600), 0);
            return dir.Path("fifo.bin");
        case Image::Unreadable: {
            std::string path = dir.WriteFile("image.bin", kImage5);
            EXPECT_EQ(chmod(path.c_str(), 0), 0);
            if (geteuid() == 0) {
                // Root reads a file of mode 000 all the same: the refusal that
                // every other user gets is injected into the open instead.
                std::cout << "[ note     ] running as root: the image's EACCES is injected\n";
                KernelInjectFault(KernelFault::CreateFile, EACCES, 1);
            }
            return path;
        }
        }
        return "";
    }

    BOOL RunJob(const FaultRow& row, CDeviceLink& link, const std::string& image) {
        spy.onStep = [&](const BarStep& s) {
            if (row.nHangUpAt >= 0 && s == Pos(static_cast<unsigned>(row.nHangUpAt)))
                line.HangUp(row.wire.size()); // everything written so far has arrived
            if (row.nTruncateAt >= 0 && s == Pos(static_cast<unsigned>(row.nTruncateAt))) {
                ASSERT_EQ(truncate(image.c_str(), row.nTruncateAt + 1), 0);
            }
        };
        CProgressCtrl* pBar = spy.Bar();
        switch (row.job) {
        case FaultJob::TransferTest:
            return link.TransferTest(pBar);
        case FaultJob::BlankTest:
            return link.BlankTest(pBar);
        case FaultJob::Write:
            return link.Write(pBar, image.c_str());
        case FaultJob::Verify:
            return link.Verify(pBar, image.c_str());
        case FaultJob::None:
            break;
        }
        return FALSE;
    }

    PtyLine line;
    TempDir dir;
    BarSpy spy;
    BoxLog boxes;
};

TEST_P(FaultMatrix, ReportsLineAndWhatIsLeft) {
    const FaultRow& row = GetParam();
    const int nDescriptors = OpenDescriptorCount();
    const std::string strDescriptors = OpenDescriptorList();

    setenv("KORVANTO_COM1", PortPath(row).c_str(), 1);
    std::unique_ptr<CDeviceLink> holder;
    if (row.port == Port::Busy) {
        holder = std::make_unique<CDeviceLink>("COM1");
        ASSERT_TRUE(holder->m_bOpen);
    }

    Inject(row.openFaults);
    auto link = std::make_unique<CDeviceLink>("COM1");
    EXPECT_EQ(link->m_bOpen, row.bReady ? TRUE : FALSE);
    if (link->m_bOpen && row.job != FaultJob::None) {
        const std::string image = ImagePath(row);
        Inject(row.jobFaults);
        EXPECT_EQ(RunJob(row, *link, image), row.bResult);
    }
    const HANDLE hPort = link->m_hPort;
    Inject(row.endFaults);
    link.reset();
    if (!row.endFaults.empty()) {
        // A close that fails by injection never reaches the system: the handle
        // stays valid, and closing it again releases the port.
        EXPECT_EQ(CloseHandle(hPort), TRUE);
    }
    holder.reset();

    // The exact reports, in order.
    ASSERT_EQ(boxes.Boxes().size(), row.reports.size());
    for (std::size_t i = 0; i < row.reports.size(); ++i)
        EXPECT_TRUE(IsFatalReport(boxes.Boxes()[i], row.reports[i].message, row.reports[i].dwError))
            << "report " << i;

    // Exactly these bytes: none after the failure.
    EXPECT_EQ(row.nHangUpAt >= 0 ? line.Seen() : line.Settle(), row.wire);

    // The port is free: nobody holds its lock, and where the line is still up a
    // next link opens it without a report.
    if (row.port == Port::NoTerminal) {
        EXPECT_TRUE(NobodyLocks("/dev/null"));
    }
    if (row.port != Port::Missing && row.port != Port::NoTerminal) {
        EXPECT_TRUE(NobodyLocksFd(line.SlaveFd()));
        if (row.nHangUpAt < 0) {
            unsetenv("KORVANTO_COM1");
            line.MapTo(1);
            CDeviceLink next("COM1");
            EXPECT_TRUE(next.m_bOpen);
            EXPECT_EQ(boxes.Boxes().size(), row.reports.size());
        }
    }

    // No descriptor left open: the port, the image, the pacing event are all gone
    // (a hang-up closed the test's own far end of the line).
    EXPECT_EQ(OpenDescriptorCount(), nDescriptors - (row.nHangUpAt >= 0 ? 1 : 0))
        << "before:\n"
        << strDescriptors << "after:\n"
        << OpenDescriptorList();
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
