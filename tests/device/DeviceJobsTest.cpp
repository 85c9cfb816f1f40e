// The six device jobs on a real pseudo-terminal: the exact bytes on the line, the
// progress control's ranges and positions, the reports, the results.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <unistd.h>

#include "device/CDeviceLink.h"
#include "kernel/testing/KernelTesting.h"
#include "tests/device/DeviceTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using Job = std::function<BOOL(CDeviceLink&, CProgressCtrl*, const CString& image)>;

// Each job is wrapped in one signature so the case tables below can hold any of them; jobs that
// need no image ignore the path they are handed.
const Job kTransferTest = [](CDeviceLink& l, CProgressCtrl* p, const CString&) {
    return l.TransferTest(p);
};
const Job kErase = [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.Erase(p); };
const Job kBlankTest = [](CDeviceLink& l, CProgressCtrl* p, const CString&) {
    return l.BlankTest(p);
};
const Job kWrite = [](CDeviceLink& l, CProgressCtrl* p, const CString& image) {
    return l.Write(p, image);
};
const Job kVerify = [](CDeviceLink& l, CProgressCtrl* p, const CString& image) {
    return l.Verify(p, image);
};
const Job kLockBits = [](CDeviceLink& l, CProgressCtrl* p, const CString&) {
    return l.WriteLockBits(p);
};

// Bytes a raw line must pass unaltered: line feed, carriage return, XON, XOFF, ^C.
const Bytes kImage5 = {0x0A, 0x0D, 0x11, 0x13, 0x03};

// Byte i is (i*7 + i/256) mod 256, so each block of 256 bytes is the first block shifted by its
// block number: byte 1 is 7, byte 256 is 1, byte 257 is 8.
Bytes Pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + i / 256);
    return b;
}

// A link on a fresh pseudo-terminal, a spied progress bar, recorded boxes.
class DeviceJobs : public ::testing::Test {
protected:
    // Faults are cleared before the port is opened so none left from another test can hit the
    // open; COM2 is mapped to this test's pseudo-terminal, and an empty box log shows that the
    // open reported nothing.
    void SetUp() override {
        KernelClearFaults();
        line.MapTo(2);
        link = std::make_unique<CDeviceLink>("COM2");
        ASSERT_TRUE(link->m_bOpen);
        ASSERT_TRUE(boxes.Boxes().empty());
    }
    // The link is destroyed, closing its port, while any injected fault is still in place; faults
    // are cleared only afterwards, so none carries into the next test.
    void TearDown() override {
        link.reset();
        KernelClearFaults();
    }

    // Runs the job and returns its result; elapsedMs gets its duration.
    BOOL RunJob(const Job& job, const std::string& image) {
        // The steady clock is used so that changes to the wall clock cannot shorten the
        // measurement; cases compare it with their lower bound of pacing time.
        auto start = std::chrono::steady_clock::now();
        BOOL bResult = job(*link, spy.Bar(), CString(image.c_str()));
        elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        return bResult;
    }

    PtyLine line;
    TempDir dir;
    BarSpy spy;
    BoxLog boxes;
    // Declared last, so it is destroyed before the line, spy and box log even if TearDown did not
    // run.
    std::unique_ptr<CDeviceLink> link;
    double elapsedMs = 0;
};

// One successful run of a job: the image it is given, the exact bytes expected on the line with
// the frame included, and the exact sequence of progress-bar calls.
struct StreamCase {
    const char* name;
    Job job;
    Bytes image; // written to a file handed to the job
    Bytes wire;
    BarSteps bar;
    double minMs; // the pacing waits: no shorter than 1 ms each
};
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<StreamCase> StreamCases() {
    // big is 3 bytes past 65535 and upperHalf lies above 32767, so these two cases probe how a
    // 16-bit bar range is filled; both come from Pattern so that offsets can be told apart.
    const Bytes big = Pattern(65536 + 3);
    const Bytes upperHalf = Pattern(40000);
    // TransferTest sends its frame and bytes 1 to 255, and its bar starts at 3, the frame's
    // length, then takes one step per byte up to 258; Erase sends only its frame, yet steps
    // through 250 positions and must take at least 250 ms, one pacing wait per step.
    return {
        {"TransferTest",
         kTransferTest,
         {},
         Frame(0x80) + Rising(1, 255),
         BarSteps{Range(0, 259), Pos(3)} + Positions(4, 258),
         0},
        {"Erase", kErase, {}, Frame(0x12), BarSteps{Range(0, 250)} + Positions(0, 249), 250},
        {"BlankTest",
         kBlankTest,
         {},
         Frame(0x08) + Fill(2048, 0xFF),
         BarSteps{Range(0, 2047), Pos(0)} + Positions(0, 2047),
         0},
        {"Write5", kWrite, kImage5, Frame(0x04) + kImage5,
         BarSteps{Pos(0), Range(0, 5)} + Positions(0, 4), 30},
        {"Verify5", kVerify, kImage5, Frame(0x08) + kImage5,
         BarSteps{Pos(0), Range(0, 5)} + Positions(0, 4), 30},
        {"WriteEmpty", kWrite, {}, Frame(0x04), BarSteps{Pos(0), Range(0, 0)}, 30},
        {"VerifyEmpty", kVerify, {}, Frame(0x08), BarSteps{Pos(0), Range(0, 0)}, 30},
        // The upper bound is a 16-bit value read as unsigned, not clamped at 32767.
        {"Write40000", kWrite, upperHalf, Frame(0x04) + upperHalf,
         BarSteps{Pos(0), Range(0, 40000)} + Positions(0, 39999), 30},
        // The range is the size modulo 65536; the positions count every byte.
        {"Write65539", kWrite, big, Frame(0x04) + big,
         BarSteps{Pos(0), Range(0, 3)} + Positions(0, 65538), 30},
    };
}

class DeviceJobStreams : public DeviceJobs, public ::testing::WithParamInterface<StreamCase> {};

// The job must succeed, put exactly the expected bytes on the line, make exactly the planned bar
// calls, show no box, and take no less than its pacing time.
TEST_P(DeviceJobStreams, LineAndBarAsPlanned) {
    const StreamCase& c = GetParam();
    std::string image = dir.WriteFile("image.bin", c.image);
    EXPECT_EQ(RunJob(c.job, image), TRUE);
    EXPECT_TRUE(LineCarries(line, c.wire));
    EXPECT_TRUE(SameSteps(spy.Steps(), c.bar));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_GE(elapsedMs, c.minMs);
}

INSTANTIATE_TEST_SUITE_P(Jobs, DeviceJobStreams, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// onBox runs while the notice is up, so it records what the line and bar hold at that moment; the
// line record starts as {0x55} rather than empty, so the empty check passes only if the callback
// really ran.
TEST_F(DeviceJobs, LockBitsNoticeComesBeforeAnyByte) {
    Bytes onLineDuringNotice = {0x55};
    BarSteps barDuringNotice;
    boxes.onBox = [&](const Box&) {
        onLineDuringNotice = line.Settle();
        barDuringNotice = spy.Steps();
    };
    EXPECT_EQ(RunJob(kLockBits, ""), TRUE);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const Box& notice = boxes.Boxes()[0];
    EXPECT_FALSE(notice.bOwned);
    EXPECT_EQ(notice.text, kLockNotice);
    EXPECT_EQ(notice.caption, "Achtung");
    EXPECT_EQ(notice.type, MB_OK | MB_ICONINFORMATION);
    EXPECT_TRUE(onLineDuringNotice.empty());
    EXPECT_EQ(barDuringNotice, BarSteps{Pos(0)});
    EXPECT_TRUE(LineCarries(line, Frame(0xE0)));
    EXPECT_TRUE(SameSteps(spy.Steps(), (BarSteps{Pos(0), Range(0, 250)} + Positions(0, 249))));
    EXPECT_GE(elapsedMs, 250);
}

// A write refused by the system: the nth WriteFile of the job fails. The frame is
// the first write and each data byte one more, so this also shows how the job
// splits the stream into writes.
struct WriteFaultCase {
    // The failing write is counted from 1 over the job's WriteFile calls: call 1 is the frame and
    // call n is data byte n-1. In TransferTestLastByte, call 256 is data byte 255, so the frame
    // and bytes 1 to 254 reach the line while the bar already shows 258.
    const char* name;
    Job job;
    int nFailingWrite;
    Bytes wire;
    BarSteps bar;
    std::vector<const char*> reports; // after the lock-bits notice, if any
    double minMs;
};
void PrintTo(const WriteFaultCase& c, std::ostream* os) {
    *os << c.name;
}

// Frame failures in Erase and LockBits still step through all 250 positions and take at least 250
// ms; in BlankTestTenthByte call 11 fails, so nine 0xFF bytes arrive and the bar ends at 9, the
// position set for the failing byte.
std::vector<WriteFaultCase> WriteFaultCases() {
    return {
        {"TransferTestFrame", kTransferTest, 1, {}, {Range(0, 259), Pos(3)}, {kFrameFailed}, 0},
        {"TransferTestFirstByte",
         kTransferTest,
         2,
         Frame(0x80),
         {Range(0, 259), Pos(3), Pos(4)},
         {kByteFailed},
         0},
        {"TransferTestLastByte",
         kTransferTest,
         256,
         Frame(0x80) + Rising(1, 254),
         BarSteps{Range(0, 259), Pos(3)} + Positions(4, 258),
         {kByteFailed},
         0},
        {"EraseFrameStillPaced",
         kErase,
         1,
         {},
         BarSteps{Range(0, 250)} + Positions(0, 249),
         {kFrameFailed},
         250},
        {"BlankTestFrame", kBlankTest, 1, {}, {Range(0, 2047), Pos(0)}, {kFrameFailed}, 0},
        {"BlankTestTenthByte",
         kBlankTest,
         11,
         Frame(0x08) + Fill(9, 0xFF),
         BarSteps{Range(0, 2047), Pos(0)} + Positions(0, 9),
         {kByteFailed},
         0},
        {"WriteFrame", kWrite, 1, {}, {Pos(0), Range(0, 5)}, {kFrameFailed}, 0},
        {"VerifyThirdByteStillPaced",
         kVerify,
         4,
         Frame(0x08) + Bytes{0x0A, 0x0D},
         BarSteps{Pos(0), Range(0, 5)} + Positions(0, 2),
         {kByteFailed},
         30},
        {"LockBitsFrameStillPaced",
         kLockBits,
         1,
         {},
         BarSteps{Pos(0), Range(0, 250)} + Positions(0, 249),
         {kFrameFailed},
         250},
    };
}

class DeviceJobWriteFaults : public DeviceJobs,
                             public ::testing::WithParamInterface<WriteFaultCase> {};

// Every case gets the five-byte image, which jobs without an image ignore; the job must return
// FALSE, leave the line and bar where the case says, and show exactly the listed reports, each a
// fatal report carrying EIO.
TEST_P(DeviceJobWriteFaults, OneReportAndNothingAfter) {
    const WriteFaultCase& c = GetParam();
    std::string image = dir.WriteFile("image.bin", kImage5);
    KernelInjectFault(KernelFault::WriteFile, EIO, c.nFailingWrite);
    EXPECT_EQ(RunJob(c.job, image), FALSE);
    EXPECT_TRUE(LineCarries(line, c.wire));
    EXPECT_TRUE(SameSteps(spy.Steps(), c.bar));
    std::vector<Box> reports = boxes.Boxes();
    // The notice is recognised by its caption, so it is not checked as a fatal report.
    if (!reports.empty() && reports[0].caption == "Achtung")
        reports.erase(reports.begin());
    ASSERT_EQ(reports.size(), c.reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i)
        EXPECT_TRUE(IsFatalReport(reports[i], c.reports[i], EIO));
    EXPECT_GE(elapsedMs, c.minMs);
}

INSTANTIATE_TEST_SUITE_P(Jobs, DeviceJobWriteFaults, ::testing::ValuesIn(WriteFaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// When the bar reaches 100, HangUp waits until the peer has seen 104 bytes, the frame and 101 data
// bytes, and then hangs up; the blank test must then fail with EIO and stop the bar at 101.
TEST_F(DeviceJobs, PeerHangsUpMidStream) {
    spy.onStep = [&](const BarStep& s) {
        if (s == Pos(100))
            line.HangUp(3 + 101);
    };
    EXPECT_EQ(RunJob(kBlankTest, ""), FALSE);
    EXPECT_EQ(line.Seen(), Frame(0x08) + Fill(101, 0xFF));
    EXPECT_TRUE(SameSteps(spy.Steps(), (BarSteps{Range(0, 2047), Pos(0)} + Positions(0, 101))));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(IsFatalReport(boxes.Boxes()[0], kByteFailed, EIO));

    // The next job tries the port again and reports its own failure.
    EXPECT_EQ(RunJob(kErase, ""), FALSE);
    // The second report must be the frame failure, so the erase gets no further than its frame.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_TRUE(IsFatalReport(boxes.Boxes()[1], kFrameFailed, EIO));
}

struct ImageOpenCase {
    const char* name;
    Job job;
    std::string path; // "%dir%" stands for the test's directory
    DWORD dwError;
};
void PrintTo(const ImageOpenCase& c, std::ostream* os) {
    *os << c.name;
}

const ImageOpenCase kImageOpenCases[] = {
    {"EmptyPathWrite", kWrite, "", ENOENT},
    {"EmptyPathVerify", kVerify, "", ENOENT},
    {"NoSuchFileWrite", kWrite, "%dir%/missing.bin", ENOENT},
    {"NoSuchFolderVerify", kVerify, "%dir%/missing/image.bin", ENOENT},
    {"DirectoryWrite", kWrite, "%dir%", EISDIR},
};

class DeviceJobImageUnopened : public DeviceJobs,
                               public ::testing::WithParamInterface<ImageOpenCase> {};

TEST_P(DeviceJobImageUnopened, ReportsAndSendsNothing) {
    const ImageOpenCase& c = GetParam();
    // A path starting with the 5 characters of "%dir%" has them replaced by dir.Path("."), so
    // "%dir%/missing.bin" becomes that path followed by /missing.bin.
    std::string path = c.path;
    if (path.rfind("%dir%", 0) == 0)
        path = dir.Path(".") + path.substr(5);
    EXPECT_EQ(RunJob(c.job, path), FALSE);
    // The image must fail to open before anything is sent: no frame on the line, and the bar only
    // set to 0, never given a range.
    EXPECT_TRUE(line.Settle().empty());
    EXPECT_TRUE(SameSteps(spy.Steps(), BarSteps{Pos(0)}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(IsFatalReport(boxes.Boxes()[0], kImageUnopened, c.dwError));
}

INSTANTIATE_TEST_SUITE_P(Paths, DeviceJobImageUnopened, ::testing::ValuesIn(kImageOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The image is opened shared for writing and may shrink while it is sent; a byte
// that cannot be read is never replaced by a made-up one.
TEST_F(DeviceJobs, ImageShrinkingWhileSentStopsTheStream) {
    // The file is cut to 50 bytes when the bar reaches 49, so bytes 0 to 49 are still present; the
    // frame and those 50 bytes must go out, the bar must stop at 49, and the report must carry
    // ERROR_HANDLE_EOF.
    Bytes image = Pattern(100);
    std::string path = dir.WriteFile("image.bin", image);
    spy.onStep = [&](const BarStep& s) {
        if (s == Pos(49)) {
            ASSERT_EQ(truncate(path.c_str(), 50), 0);
        }
    };
    EXPECT_EQ(RunJob(kWrite, path), FALSE);
    EXPECT_TRUE(LineCarries(line, Frame(0x04) + Bytes(image.begin(), image.begin() + 50)));
    EXPECT_TRUE(SameSteps(spy.Steps(), (BarSteps{Pos(0), Range(0, 100)} + Positions(0, 49))));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(IsFatalReport(boxes.Boxes()[0], kImageUnread, ERROR_HANDLE_EOF));
    // Says what happened: the file ended early, no input/output error.
    EXPECT_EQ(boxes.Boxes()[0].text,
              std::string(kImageUnread) + "\nDie Datei endet vor dem erwarteten Ende.");
    EXPECT_GE(elapsedMs, 30);
}

TEST_F(DeviceJobs, ImageReadFailureStopsTheStream) {
    std::string path = dir.WriteFile("image.bin", kImage5);
    // The job's third ReadFile call fails with ENXIO: two image bytes have been read and sent, the
    // bar stops at 1, and the pacing time is still spent.
    KernelInjectFault(KernelFault::ReadFile, ENXIO, 3);
    EXPECT_EQ(RunJob(kVerify, path), FALSE);
    EXPECT_TRUE(LineCarries(line, Frame(0x08) + Bytes{0x0A, 0x0D}));
    EXPECT_TRUE(SameSteps(spy.Steps(), (BarSteps{Pos(0), Range(0, 5)} + Positions(0, 1))));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(IsFatalReport(boxes.Boxes()[0], kImageUnread, ENXIO));
    EXPECT_GE(elapsedMs, 30);
}

// A failed job leaves the link ready for the next one.
TEST_F(DeviceJobs, NextJobRunsAfterAFailedOne) {
    // The fault hits only the first write, so the erase loses its frame, and the write job that
    // follows must run to the end without a second report.
    KernelInjectFault(KernelFault::WriteFile, EIO, 1);
    EXPECT_EQ(RunJob(kErase, ""), FALSE);
    std::string image = dir.WriteFile("image.bin", kImage5);
    EXPECT_EQ(RunJob(kWrite, image), TRUE);
    EXPECT_TRUE(LineCarries(line, Frame(0x04) + kImage5));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

} // namespace
