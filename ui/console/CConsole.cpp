#include "ui/console/CConsole.h"

#include <csignal>
#include <iostream>
#include <string>

#include "kernel/ConsoleApi.h"

namespace {

volatile std::sig_atomic_t g_nSignal = 0;

extern "C" void OnSignal(int nSignal) {
    g_nSignal = nSignal;
}

CConsoleProgress::Mode ProgressMode(BOOL bQuiet) {
    if (bQuiet)
        return CConsoleProgress::Mode::Silent;
    return ConsoleIsTerminal(2) ? CConsoleProgress::Mode::Moving
                                : CConsoleProgress::Mode::FinalOnly;
}

// The text without the line break the system's text ends with.
std::string WithoutFinalBreak(LPCSTR lpszText) {
    std::string strText = lpszText ? lpszText : "";
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

} // namespace

CConsole& CConsole::Get() {
    static CConsole console;
    return console;
}

CConsole::CConsole()
    : m_pProgress(std::make_unique<CConsoleProgress>(std::cerr, ProgressMode(FALSE))) {}

void CConsole::SetQuiet(BOOL bQuiet) {
    m_bQuiet = bQuiet;
    m_pProgress->SetMode(ProgressMode(bQuiet));
}

void CConsole::SetAnswerYes(BOOL bYes) {
    m_bAnswerYes = bYes;
}

void CConsole::SetStopHandler(std::function<void(ConsoleStop, int)> fnStop) {
    m_fnStop = std::move(fnStop);
}

void CConsole::CatchSignals() {
    ConsoleCatchSignals(OnSignal);
}

bool CConsole::Stopped() const {
    return g_nSignal != 0 || m_bUnanswered;
}

ConsoleStop CConsole::StopReason() const {
    return g_nSignal != 0 ? ConsoleStop::Signal : ConsoleStop::Unanswered;
}

int CConsole::StopSignal() const {
    return g_nSignal;
}

// The bar is the binding's one window; its handle names the binding's progress line.
HWND CConsole::ProgressWindow() const {
    return reinterpret_cast<HWND>(m_pProgress.get());
}

void CConsole::BeginJob(const CConsoleJob& job) {
    m_pProgress->BeginJob(job);
}

void CConsole::EndJob() {
    m_pProgress->EndJob();
}

DWORD CConsole::BytesSent() const {
    return m_pProgress->BytesSent();
}

LRESULT CConsole::ProgressMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (Stopped()) {
        EndIfWritesGoOn();
        return 0; // the line shows where the job stood at the stop
    }
    switch (message) {
    case PBM_SETRANGE:
        m_pProgress->SetRange(LOWORD(static_cast<DWORD>(lParam)),
                              HIWORD(static_cast<DWORD>(lParam)));
        break;
    case PBM_SETPOS:
        m_pProgress->SetPos(static_cast<int>(wParam));
        break;
    default:
        break;
    }
    return 0;
}

int CConsole::ShowBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    if (Stopped()) {
        EndIfWritesGoOn();
        return IDOK; // the job is ending on the stop: nothing to ask, nothing to report
    }
    WriteReport(lpszText, lpszCaption);
    if ((nType & MB_ICONMASK) == MB_ICONERROR)
        ++m_nErrorReports;
    else
        Acknowledge();
    return IDOK;
}

void CConsole::WriteReport(LPCSTR lpszText, LPCSTR lpszCaption) {
    m_pProgress->Break();
    std::cerr << std::string(lpszCaption ? lpszCaption : "Fehler") + ": " +
                     WithoutFinalBreak(lpszText) + "\n"
              << std::flush;
}

// A notice has no cancel: Enter (or the program's standing answer) is the only answer.
void CConsole::Acknowledge() {
    if (m_bAnswerYes) {
        std::cerr << "(ohne Rückfrage bestätigt)\n" << std::flush;
        return;
    }
    if (!ConsoleIsTerminal(0)) {
        StopUnanswered();
        return;
    }
    std::cerr << "Weiter mit Enter: " << std::flush;
    if (ConsoleReadLine() && !Stopped())
        return;
    std::cerr << '\n';
    StopUnanswered();
}

// The box returns OK, and the write that would follow it fails.
void CConsole::StopUnanswered() {
    m_bUnanswered = true;
    ConsoleStopWrites();
    EndIfWritesGoOn();
}

void CConsole::EndIfWritesGoOn() {
    if (!ConsoleCanStopWrites() && m_fnStop)
        m_fnStop(StopReason(), StopSignal());
}
