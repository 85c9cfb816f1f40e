// Measurements (arguments after the program name):
//
//   write IMAGE [hidden]  a write job of IMAGE on COM2 with the progress bar
//                         shown (or hidden), as the run hands it to the job
//   pacing                the erase's and the image's pacing waits, raw and inside the erase job
//                         and the write job of an empty image, on COM2
//   line JOB [ftdi] [old] JOB (blank, or an image path to write) on COM2 modelled
//                         as a 1200-baud line - a 16550, or an FTDI adapter (ftdi)
//                         - against the time the line needs; old: drained the
//                         kernel's way (tcdrain, as modelled), to compare
//   port JOB [old]        the same on a real serial port as COM2 (no model)
//   ports IMAGE uart|ftdi PORT...
//                         a write of IMAGE and the blank test on every PORT at once,
//                         one thread a port (bench/CPortsBench.h), each modelled as
//                         a 1200-baud 16550 or FTDI adapter
//
// COM2 is wherever KORVANTO_COM2 points (scripts/bench starts korvanto-sim there).
// Memory is measured from outside (the peak resident size of the process).
#include "bench/CBenchApp.h"

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/CPortsBench.h"
#include "device/CDeviceLink.h"
#include "kernel/Kernel.h"
#include "kernel/testing/KernelTesting.h"
#include "kernel/testing/LineModel.h"
#include "ui/CProgressCtrl.h"
#include "ui/testing/TestSeams.h"

namespace {

CBenchApp theApp;

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::vector<std::string> Arguments() {
    // The command line is the program path and the arguments joined by blanks.
    std::vector<std::string> args;
    std::string word;
    for (LPCSTR p = GetCommandLineA(); *p; ++p) {
        if (*p == ' ') {
            args.push_back(word);
            word.clear();
        } else if (*p != '"') {
            word += *p;
        }
    }
    args.push_back(word);
    return args;
}

// A real progress control, shown as the run shows the panel's bar.
class BenchBar {
public:
    explicit BenchBar(bool bVisible)
        : m_hWnd(CreateTestControl("msctls_progress32", 1010, bVisible ? TRUE : FALSE)) {
        m_bar.Attach(m_hWnd);
    }
    ~BenchBar() {
        m_bar.Detach();
        DestroyTestControl(m_hWnd);
    }
    CProgressCtrl* Bar() { return &m_bar; }

private:
    HWND m_hWnd;
    CProgressCtrl m_bar;
};

// Every box is a failure here: print it and close it.
void ReportBoxes(int& nBoxes) {
    SetBoxResponder([&nBoxes](const BoxCall& call) {
        std::fprintf(stderr, "bench: box \"%s\": %s\n", static_cast<LPCSTR>(call.caption),
                     static_cast<LPCSTR>(call.text));
        ++nBoxes;
        return IDOK;
    });
}

double RawWaits(int nWaits) {
    HANDLE hEvent = CreateEventA(nullptr, FALSE, FALSE, "warten");
    Clock::time_point start = Clock::now();
    for (int i = 0; i < nWaits; ++i)
        WaitForSingleObject(hEvent, PACING_WAIT_MS);
    double us = MicrosecondsSince(start);
    CloseHandle(hEvent);
    return us;
}

bool Flag(const std::vector<std::string>& args, const char* flag) {
    return std::find(args.begin() + 3, args.end(), flag) != args.end();
}

} // namespace

CBenchApp::CBenchApp() : CWinApp("korvanto-bench"), m_nExitCode(2) {}

BOOL CBenchApp::InitInstance() {
    std::vector<std::string> args = Arguments();
    if (args.size() >= 3 && args[1] == "write")
        m_nExitCode = RunWrite(!(args.size() >= 4 && args[3] == "hidden"));
    else if (args.size() >= 2 && args[1] == "pacing")
        m_nExitCode = RunPacing();
    else if (args.size() >= 3 && args[1] == "line")
        m_nExitCode = RunLine(args[2], Flag(args, "old"), Flag(args, "ftdi") ? "ftdi" : "uart");
    else if (args.size() >= 3 && args[1] == "port")
        m_nExitCode = RunLine(args[2], Flag(args, "old"), "");
    else if (args.size() >= 5 && args[1] == "ports")
        m_nExitCode = RunPorts(args[2], args[3] == "ftdi", {args.begin() + 4, args.end()});
    else
        std::fprintf(stderr, "usage: korvanto-bench write IMAGE [hidden] | pacing | "
                             "line blank|IMAGE [ftdi] [old] | port blank|IMAGE [old] | "
                             "ports IMAGE uart|ftdi PORT...\n");
    return FALSE;
}

int CBenchApp::ExitInstance() {
    return m_nExitCode;
}

int CBenchApp::RunWrite(bool bVisible) {
    const std::string strImage = Arguments()[2];
    int nBoxes = 0;
    ReportBoxes(nBoxes);
    BenchBar bar(bVisible);
    CDeviceLink link("COM2");
    if (!link.m_bOpen)
        return 1;

    HANDLE hFile = CreateFileA(strImage.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    const DWORD dwSize = GetFileSize(hFile, nullptr);
    CloseHandle(hFile);

    // The closing waits of the job, measured alone, are taken off its time.
    const double pacingUs = RawWaits(IMAGE_WAITS);
    Clock::time_point start = Clock::now();
    BOOL bOk = link.Write(bar.Bar(), strImage.c_str());
    const double jobUs = MicrosecondsSince(start);
    const double streamUs = jobUs - pacingUs;
    const double perByte = dwSize ? streamUs / dwSize : 0;
    std::printf("write bytes=%lu bar=%s job_us=%.0f pacing_us=%.0f per_byte_us=%.3f "
                "of_line_time_pct=%.4f result=%d boxes=%d\n",
                static_cast<unsigned long>(dwSize), bVisible ? "shown" : "hidden", jobUs, pacingUs,
                perByte, 100.0 * perByte / 8333.3, bOk, nBoxes);
    return bOk && nBoxes == 0 ? 0 : 1;
}

int CBenchApp::RunPacing() {
    int nBoxes = 0;
    ReportBoxes(nBoxes);
    for (int nWaits : {ERASE_WAITS, IMAGE_WAITS})
        std::printf("pacing waits=%d raw_us=%.0f floor_us=%lu\n", nWaits, RawWaits(nWaits),
                    nWaits * PACING_WAIT_MS * 1000ul);

    BenchBar bar(true);
    CDeviceLink link("COM2");
    if (!link.m_bOpen)
        return 1;
    Clock::time_point start = Clock::now();
    link.Erase(bar.Bar());
    std::printf("pacing job=erase waits=%d job_us=%.0f floor_us=%lu\n", ERASE_WAITS,
                MicrosecondsSince(start), ERASE_WAITS * PACING_WAIT_MS * 1000ul);
    return nBoxes == 0 ? 0 : 1;
}

int CBenchApp::RunLine(const std::string& strJob, bool bTcdrain, const std::string& strLine) {
    int nBoxes = 0;
    ReportBoxes(nBoxes);
    KernelModelLine(strLine.empty()     ? KernelLine::None
                    : strLine == "ftdi" ? KernelLine::Ftdi
                                        : KernelLine::Uart);
    KernelSetWriteWait(bTcdrain ? WriteWait::Tcdrain : WriteWait::OnItsWay);
    BenchBar bar(true);
    // The panel's bar has been painted, every percentage's glyphs included, before a
    // run: the first paints (fonts, glyph caches) are not the job's.
    bar.Bar()->SetRange(0, 100);
    for (int i = 0; i <= 100; ++i)
        bar.Bar()->SetPos(i);
    CDeviceLink link("COM2");
    if (!link.m_bOpen)
        return 1;

    const bool bBlank = strJob == "blank";
    DWORD dwBytes = FRAME_BYTES + FLASH_SIZE;
    double pacingUs = 0;
    if (!bBlank) {
        HANDLE hFile = CreateFileA(strJob.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        dwBytes = FRAME_BYTES + GetFileSize(hFile, nullptr);
        CloseHandle(hFile);
        pacingUs =
            RawWaits(IMAGE_WAITS); // the job's closing waits, measured alone, come off its time
    }
    Clock::time_point start = Clock::now();
    const BOOL bOk = bBlank ? link.BlankTest(bar.Bar()) : link.Write(bar.Bar(), strJob.c_str());
    const double jobUs = MicrosecondsSince(start);
    const double lineUs = dwBytes * 1e6 * 10 / 1200; // start bit, 8 data bits, stop bit
    const double streamUs = jobUs - pacingUs;
    std::printf("line job=%s line=%s drain=%s bytes=%lu job_us=%.0f pacing_us=%.0f line_us=%.0f "
                "ratio=%.4f result=%d boxes=%d\n",
                bBlank ? "blank" : "write", strLine.empty() ? "port" : strLine.c_str(),
                bTcdrain ? "kernel" : "new", static_cast<unsigned long>(dwBytes), jobUs, pacingUs,
                lineUs, streamUs / lineUs, bOk, nBoxes);
    return bOk && nBoxes == 0 ? 0 : 1;
}

int CBenchApp::RunPorts(const std::string& strImage, bool bFtdi,
                        const std::vector<std::string>& ports) {
    // Boxes come from the ports' threads.
    std::atomic<int> nBoxes{0};
    SetBoxResponder([&nBoxes](const BoxCall& call) {
        std::fprintf(stderr, "bench: box \"%s\": %s\n", static_cast<LPCSTR>(call.caption),
                     static_cast<LPCSTR>(call.text));
        ++nBoxes;
        return IDOK;
    });
    KernelModelLine(bFtdi ? KernelLine::Ftdi : KernelLine::Uart);
    KernelSetWriteWait(WriteWait::OnItsWay);
    const int nFailed = CPortsBench(strImage, ports).Run();
    std::printf("ports boxes=%d\n", nBoxes.load());
    SetBoxResponder({});
    return nFailed == 0 && nBoxes == 0 ? 0 : 1;
}
