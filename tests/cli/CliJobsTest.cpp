// korvanto-cli's table of the jobs against the jobs themselves: each job of the table runs
// through its call on a real link (a pseudo-terminal as COM2) with the terminal binding's
// bar, and what the bar says of the bytes on the line (the table's plan of how the job sets
// it) is held against the bytes that reached the line - while the job runs and at its end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "cli/CliJobs.h"
#include "cli/CliStatus.h"
#include "device/CDeviceLink.h"
#include "tests/support/PtyReader.h"
#include "tests/support/TempDir.h"
#include "ui/CProgressCtrl.h"
#include "ui/console/CConsole.h"

namespace {

const std::vector<unsigned char> kImage = {0x02, 0x00, 0x30, 0x75, 0xFE};

// The terminal binding's bar, seen at every position the job sets.
class SpiedBar : public CProgressCtrl {
public:
    std::function<void()> onPos;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
        if (message == PBM_SETPOS && onPos)
            onPos();
        return result;
    }
};

class CliJobPlan : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        m_line.MapTo(2);
        CConsole& console = CConsole::Get();
        console.SetQuiet(TRUE);
        console.SetAnswerYes(TRUE);
    }
    void TearDown() override { unsetenv("KORVANTO_COM2"); }

    // The bytes on the line once at least nAtLeast came (or 5 s passed) and no more come:
    // the terminal hands written bytes on with a delay of its own.
    size_t Settle(size_t nAtLeast) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_nSeen < nAtLeast && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        size_t nLast = m_nSeen;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (m_nSeen == nLast || std::chrono::steady_clock::now() >= deadline)
                return m_nSeen;
            nLast = m_nSeen;
        }
    }

    TempDir m_dir;
    std::atomic<size_t> m_nSeen{0};
    PtyReader m_line{[this](const unsigned char*, size_t n, std::chrono::steady_clock::time_point) {
        m_nSeen += n;
    }};
};

TEST_P(CliJobPlan, TheBarCountsTheBytesOnTheLine) {
    const CliJob& job = kCliJobs[GetParam()];
    const std::string strImage = job.bImage ? m_dir.WriteFile("image.bin", kImage) : "";
    const DWORD nLineBytes = job.bar.nFixedBytes + (job.bImage ? kImage.size() : 0);

    CConsole& console = CConsole::Get();
    CDeviceLink link("COM2");
    ASSERT_TRUE(link.m_bOpen);
    SpiedBar bar;
    ASSERT_TRUE(bar.Attach(console.ProgressWindow()));
    // The second position a job sets comes after its frame (the first may come before
    // it), and so does every later one: from there on the bar tells the bytes sent.
    int nPositions = 0;
    DWORD nClaimed = 0;
    bar.onPos = [&] {
        nClaimed = console.BytesSent();
        if (++nPositions == 2) {
            EXPECT_EQ(Settle(nClaimed), nClaimed) << "at the job's second position";
        }
    };
    console.BeginJob({job.pszName, nLineBytes, job.bar.bWaits, job.bar.nPosBytes, 0});
    EXPECT_EQ(job.pfnRun(link, &bar, strImage.c_str()), TRUE);
    console.EndJob();
    bar.Detach();

    EXPECT_GE(nPositions, 2);
    EXPECT_EQ(Settle(nLineBytes), nLineBytes);
    EXPECT_EQ(nClaimed, nLineBytes) << "at the job's last position";
    EXPECT_EQ(console.BytesSent(), nLineBytes);
}

INSTANTIATE_TEST_SUITE_P(EveryJob, CliJobPlan, ::testing::Range<size_t>(0, CLI_JOBS),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kCliJobs[info.param].pszOption);
                         });

std::string SourceText(const std::string& strPath) {
    std::ifstream in(KORVANTO_SOURCE_DIR "/" + strPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What users read names every option of the table and every exit status of korvanto-cli:
// the manual page and the README's table of statuses.
TEST(CliJobsInTheDocs, ManualPageAndReadmeNameEveryJobAndStatus) {
    const std::string page = SourceText("packaging/korvanto-cli.1.in");
    const std::string readme = SourceText("README.md");
    ASSERT_FALSE(page.empty() || readme.empty())
        << "no manual page or README below " KORVANTO_SOURCE_DIR;
    for (const CliJob& job : kCliJobs) {
        // An entry of OPTIONS: ".B \-\-erase" or ".BI \-\-write " FILE"".
        const std::regex entry(std::string(R"(\n\.BI? \\-\\-)") + job.pszOption + R"(\b)");
        EXPECT_TRUE(std::regex_search(page, entry))
            << "the manual page has no entry for --" << job.pszOption;
        EXPECT_NE(readme.find(std::string("--") + job.pszOption), std::string::npos)
            << "the README does not name --" << job.pszOption;
    }
    std::vector<int> statuses;
    for (const CliStatusMeaning& meaning : kCliStatusMeanings)
        statuses.push_back(StatusCode(meaning.eStatus));
    statuses.push_back(SIGNAL_STATUS_BASE + SIGINT);
    for (const int nStatus : statuses) {
        const std::string strStatus = std::to_string(nStatus);
        EXPECT_NE(page.find(".TP\n.B " + strStatus + "\n"), std::string::npos)
            << "the manual page's EXIT STATUS has no " << nStatus;
        EXPECT_NE(readme.find("\n| " + strStatus + " | "), std::string::npos)
            << "the README's table of statuses has no " << nStatus;
    }
}

} // namespace
