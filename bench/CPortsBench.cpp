#include "bench/CPortsBench.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "device/CDeviceLink.h"
#include "kernel/Kernel.h"
#include "kernel/testing/KernelTesting.h"
#include "ui/CProgressCtrl.h"

namespace {

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double MicrosecondsSince(Clock::time_point start) {
    return Microseconds(Clock::now() - start);
}

// When this thread's first pacing wait after the start of its write job began: the
// binding lets a pacing wait begin once the lines the thread wrote to have carried its
// bytes, so this is when its port's line had carried the frame and the image.
thread_local bool t_bAwaitingPause = false;
thread_local Clock::time_point t_lineDoneAt;

void NotePause(const PacingCall& call) {
    if (call.kind == PacingCall::Kind::Wait && t_bAwaitingPause) {
        t_lineDoneAt = Clock::now();
        t_bAwaitingPause = false;
    }
}

// The caller has looked at the process.
void AwaitCaller() {
    std::cout.flush();
    std::string line;
    std::getline(std::cin, line);
}

} // namespace

CPortsBench::CPortsBench(std::string strImage, std::vector<std::string> ports)
    : m_strImage(std::move(strImage)), m_ports(ports.size()) {
    for (std::size_t i = 0; i < ports.size(); ++i)
        m_ports[i].strName = ports[i];
}

int CPortsBench::Run() {
    HANDLE hFile = CreateFileA(m_strImage.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    m_dwImageBytes = GetFileSize(hFile, nullptr);
    CloseHandle(hFile);

    KernelSetPacingSpy(NotePause);
    std::vector<std::thread> threads;
    for (Port& port : m_ports)
        threads.emplace_back([this, &port] { RunPort(port); });
    AwaitAll(); // every port is open (or failed to open)
    std::cout << "ports ready n=" << m_ports.size() << "\n";
    AwaitCaller();
    Advance(Stage::Running);
    AwaitAll(); // every port's jobs have ended
    int nFailed = 0;
    for (const Port& port : m_ports) {
        PrintPort(port);
        nFailed += port.bOpen && port.nBlank && port.nWrite ? 0 : 1;
    }
    std::cout << "ports end failed=" << nFailed << "\n";
    AwaitCaller();
    Advance(Stage::Released);
    for (std::thread& thread : threads)
        thread.join();
    KernelSetPacingSpy({});
    return nFailed == 0 ? 0 : 1;
}

// One port's run, as korvanto-cli's thread for it: the link opened, the jobs one after
// the other, each with a progress control of its own (korvanto-cli draws it on the terminal; here
// it has no window, so a position costs only its call).
void CPortsBench::RunPort(Port& port) {
    CDeviceLink link(CString(port.strName.c_str()));
    port.bOpen = link.m_bOpen == TRUE;
    Arrive(Stage::Running);
    CProgressCtrl progress;
    if (port.bOpen) {
        // The write first: its closing waits begin once the line has carried its bytes,
        // so the blank test, too, starts on an idle line (the other way round, the
        // write would start with the blank test's last 16 bytes still on the line).
        t_bAwaitingPause = true;
        Clock::time_point start = Clock::now();
        port.nWrite = link.Write(&progress, CString(m_strImage.c_str()));
        port.writeUs = MicrosecondsSince(start);
        // Without a pause (a failed write): the whole job.
        port.streamUs = t_bAwaitingPause ? port.writeUs : Microseconds(t_lineDoneAt - start);
        start = Clock::now();
        port.nBlank = link.BlankTest(&progress);
        port.blankUs = MicrosecondsSince(start);
    }
    Arrive(Stage::Released);
} // closing waits for the line to carry the last bytes: after the caller's last look

// This thread is through its stage; it waits for the caller to move everyone on.
void CPortsBench::Arrive(Stage next) {
    std::unique_lock<std::mutex> guard(m_lock);
    if (++m_nArrived == m_ports.size())
        m_changed.notify_all();
    m_changed.wait(guard, [&] { return m_stage == next; });
}

// Until every thread is through the current stage.
void CPortsBench::AwaitAll() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [&] { return m_nArrived == m_ports.size(); });
}

void CPortsBench::Advance(Stage stage) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nArrived = 0;
    m_stage = stage;
    m_changed.notify_all();
}

void CPortsBench::PrintPort(const Port& port) const {
    const double blankLineUs = (FRAME_BYTES + FLASH_SIZE) * 1e6 * 10 / 1200; // start, 8 data, stop
    const double writeLineUs = (FRAME_BYTES + m_dwImageBytes) * 1e6 * 10 / 1200;
    std::printf("port name=%s open=%d blank_us=%.0f blank_ratio=%.4f blank=%d write_us=%.0f "
                "stream_us=%.0f write_ratio=%.4f write=%d\n",
                port.strName.c_str(), port.bOpen ? 1 : 0, port.blankUs, port.blankUs / blankLineUs,
                port.nBlank, port.writeUs, port.streamUs, port.streamUs / writeLineUs, port.nWrite);
    std::fflush(stdout);
}
