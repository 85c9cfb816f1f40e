// The device jobs on a pseudo-terminal modelled as a line of its configured speed
// (1200 baud, 8N1: 8333 us a byte; kernel/testing/LineModel.h): bytes never reach the
// device faster than the line carries them, the line is not left idle between the
// bytes of a stream, a job moves on (to its next byte, its bar) only once what it
// wrote is on its way, never more than a 16550's FIFO (16 bytes) ahead of the line,
// and its pacing waits begin only once the command's last byte has left the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "device/CDeviceLink.h"
#include "kernel/testing/KernelTesting.h"
#include "kernel/testing/LineModel.h"
#include "tests/device/DeviceTestSupport.h"
#include "tests/support/PtyReader.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::microseconds;

const microseconds kCharTime(8333); // 10 bits at 1200 baud
const int kLeadChars = 16;          // a write may return that far ahead: a 16550's FIFO

// A pseudo-terminal whose far end stamps every byte with the time it arrived.
class TimedPeer {
public:
    TimedPeer()
        : m_pty([this](const unsigned char*, std::size_t n, Clock::time_point at) {
              std::lock_guard<std::mutex> lock(m_mutex);
              m_arrivals.insert(m_arrivals.end(), n, at);
              m_more.notify_all();
          }) {}
    void MapTo(int nCom) const { m_pty.MapTo(nCom); }
    // The arrival times once n bytes have come (fewer after some seconds of silence).
    std::vector<Clock::time_point> Arrivals(std::size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_more.wait_for(lock, std::chrono::seconds(5), [&] { return m_arrivals.size() >= n; });
        return m_arrivals;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_more;
    std::vector<Clock::time_point> m_arrivals;
    PtyReader m_pty; // after what its thread fills
};

// One step of the bar or one pacing call: when it came, and when the line had
// carried all bytes then.
struct TimedStep {
    BarStep step;
    Clock::time_point at;
    std::optional<Clock::time_point> idleAt; // none before the first write
};

class LineTiming : public ::testing::Test {
protected:
    void SetUp() override { Start(KernelLine::Uart); }
    void Start(KernelLine kind) {
        KernelModelLine(kind);
        peer.MapTo(2);
        link = std::make_unique<CDeviceLink>("COM2");
        ASSERT_TRUE(link->m_bOpen);
        spy.onStep = [this](const BarStep& step) { steps.push_back(Timed(step)); };
        KernelSetPacingSpy([this](const PacingCall&) { pacing.push_back(Timed(BarStep{})); });
    }
    void TearDown() override {
        KernelSetPacingSpy({});
        spy.onStep = nullptr;
        link.reset();
        KernelModelLine(KernelLine::None);
    }
    TimedStep Timed(const BarStep& step) const {
        TimedStep timed{step, Clock::now(), std::nullopt};
        Clock::time_point idleAt;
        if (link && KernelModelledLineIdleAt(link->m_hPort, idleAt))
            timed.idleAt = idleAt;
        return timed;
    }

    // Every one of these came at most lead before the line had carried all bytes
    // written before it.
    static ::testing::AssertionResult NotAheadBy(const std::vector<TimedStep>& timed,
                                                 microseconds lead) {
        for (std::size_t i = 0; i < timed.size(); ++i)
            if (timed[i].idleAt && timed[i].at + lead < *timed[i].idleAt)
                return ::testing::AssertionFailure()
                       << "step " << i << " came "
                       << duration_cast<microseconds>(*timed[i].idleAt - timed[i].at).count()
                       << " us before the line had carried the bytes";
        return ::testing::AssertionSuccess();
    }
    // The job moves on once its bytes are on their way: at most a FIFO's worth ahead.
    ::testing::AssertionResult MovedOnOnlyOnceOnItsWay() const {
        return NotAheadBy(steps, kLeadChars * kCharTime);
    }
    // The pacing calls come only once the line is idle.
    ::testing::AssertionResult PacedOnlyOnceSent() const {
        return NotAheadBy(pacing, microseconds(0));
    }

    TimedPeer peer;
    TempDir dir;
    BarSpy spy;
    BoxLog boxes;
    std::unique_ptr<CDeviceLink> link;
    std::vector<TimedStep> steps;
    std::vector<TimedStep> pacing;
};

// The blank test runs once (2051 bytes take 17.1 s on the line).
TEST_F(LineTiming, BlankTestKeepsTheLineBusyAtItsRate) {
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(link->BlankTest(spy.Bar()));
    const std::vector<Clock::time_point> arrivals = peer.Arrivals(2051);
    ASSERT_EQ(arrivals.size(), 2051u);

    // A data byte (k from 3 on: the frame goes in one write) is written once the byte
    // before it is on its way, so it cannot reach the modelled device (which gets it
    // as it is written) before all but a FIFO's worth of the k bytes ahead of it have
    // crossed the line.
    for (std::size_t k = 3; k < arrivals.size(); ++k)
        if (arrivals[k] - start < (static_cast<int>(k) - kLeadChars) * kCharTime) {
            ADD_FAILURE() << "byte " << k << " arrived after "
                          << duration_cast<microseconds>(arrivals[k] - start).count()
                          << " us, faster than the line carries it";
            break;
        }
    EXPECT_TRUE(MovedOnOnlyOnceOnItsWay());

    // The idle time between two data bytes, from one byte's last bit to the next
    // one's first. A busy machine may hold the job back now and then (a few ms on
    // two cores shared by several builds), so up to one gap in five may be long; a
    // drain that polls in jiffies leaves 2 to 8 ms after nearly every byte.
    ASSERT_EQ(steps.size(), 2u + 2048u);
    std::vector<long long> gapsUs;
    for (std::size_t i = 3; i < steps.size(); ++i)
        gapsUs.push_back(
            duration_cast<microseconds>(*steps[i].idleAt - *steps[i - 1].idleAt - kCharTime)
                .count());
    const long long nLong =
        std::count_if(gapsUs.begin(), gapsUs.end(), [](long long us) { return us > 2000; });
    std::sort(gapsUs.begin(), gapsUs.end());
    EXPECT_LE(nLong, static_cast<long long>(gapsUs.size() / 5))
        << "median gap " << gapsUs[gapsUs.size() / 2] << " us, longest " << gapsUs.back() << " us";
}

struct PacedJob {
    const char* name;
    std::function<BOOL(CDeviceLink&, CProgressCtrl*, const CString&)> run;
    int nBytes; // on the line: frame and data
    int nWaits; // pacing waits of 1 ms after them
};
void PrintTo(const PacedJob& c, std::ostream* os) {
    *os << c.name;
}

// Each job on a 16550 and on an FTDI adapter whose transmitter flag never clears.
class PacingAfterTheLine : public LineTiming,
                           public ::testing::WithParamInterface<std::tuple<PacedJob, KernelLine>> {
protected:
    void SetUp() override { Start(std::get<1>(GetParam())); }
};

// Erase and lock bits show the bar only once their waits start, write and verify
// set their last position right before them: the bar is never more than a FIFO's
// worth of bytes ahead of the line, and the first wait begins only once the
// command's last byte has left.
TEST_P(PacingAfterTheLine, WaitsStartOnlyOnceTheLastByteHasLeft) {
    const PacedJob& job = std::get<0>(GetParam());
    const std::string image = dir.WriteFile("five.bin", {0x0A, 0x0D, 0x11, 0x13, 0x03});
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(job.run(*link, spy.Bar(), CString(image.c_str())));
    // Its waits come after the whole line time; without any, it ends once its last
    // bytes are on their way.
    const int nCarried = job.nWaits > 0 ? job.nBytes : job.nBytes - kLeadChars;
    EXPECT_GE(Clock::now() - start, nCarried * kCharTime + std::chrono::milliseconds(job.nWaits));
    EXPECT_EQ(peer.Arrivals(job.nBytes).size(), static_cast<std::size_t>(job.nBytes));
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(steps.back().idleAt.has_value());
    EXPECT_TRUE(MovedOnOnlyOnceOnItsWay());
    EXPECT_EQ(pacing.size(), job.nWaits > 0 ? job.nWaits + 2u : 0u); // create, waits, close
    EXPECT_TRUE(PacedOnlyOnceSent());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, PacingAfterTheLine,
    ::testing::Combine(
        ::testing::Values(PacedJob{"Erase",
                                   [](CDeviceLink& l, CProgressCtrl* p, const CString&) {
                                       return l.Erase(p);
                                   },
                                   3, 250},
                          PacedJob{"Write",
                                   [](CDeviceLink& l, CProgressCtrl* p, const CString& image) {
                                       return l.Write(p, image);
                                   },
                                   8, 30},
                          PacedJob{"Verify",
                                   [](CDeviceLink& l, CProgressCtrl* p, const CString& image) {
                                       return l.Verify(p, image);
                                   },
                                   8, 30},
                          PacedJob{"LockBits",
                                   [](CDeviceLink& l, CProgressCtrl* p, const CString&) {
                                       return l.WriteLockBits(p);
                                   },
                                   3, 250},
                          PacedJob{"TransferTest",
                                   [](CDeviceLink& l, CProgressCtrl* p, const CString&) {
                                       return l.TransferTest(p);
                                   },
                                   258, 0}),
        ::testing::Values(KernelLine::Uart, KernelLine::FtdiBusy)),
    [](const ::testing::TestParamInfo<std::tuple<PacedJob, KernelLine>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == KernelLine::Uart ? "Uart" : "FtdiBusy");
    });

} // namespace
