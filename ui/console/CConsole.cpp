#include "ui/console/CConsole.h"

#include <csignal>
#include <iostream>
#include <string>

#include "kernel/ConsoleApi.h"

namespace {

volatile std::sig_atomic_t g_nSignal = 0;

// The port the calling thread serves (CConsole::ServePort).
thread_local size_t t_nPort = 0;

extern "C" void OnSignal(int nSignal) {
    g_nSignal = nSignal;
}

// The text without the line break the system's text ends with.
std::string WithoutFinalBreak(LPCSTR lpszText) {
    std::string strText = lpszText ? lpszText : "";
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

// Every line of the text, continuation lines too, after the port's prefix ("COM7: ").
std::string EveryLine(const std::string& strPrefix, const std::string& strText) {
    std::string strLines;
    size_t nAt = 0;
    while (nAt < strText.size()) {
        const size_t nEnd = strText.find('\n', nAt);
        const size_t nNext = nEnd == std::string::npos ? strText.size() : nEnd + 1;
        strLines += strPrefix + strText.substr(nAt, nNext - nAt);
        nAt = nNext;
    }
    return strLines;
}

} // namespace

CConsole& CConsole::Get() {
    static CConsole console;
    return console;
}

CConsole::CConsole() {
    SetPorts({"COM2"});
}

void CConsole::SetPorts(const std::vector<std::string>& names, bool bPrefix) {
    m_ports.clear();
    std::vector<std::string> rows;
    for (const std::string& strName : names) {
        auto pPort = std::make_unique<Port>();
        pPort->strPrefix = names.size() > 1 || bPrefix ? strName + ": " : "";
        pPort->pProgress =
            std::make_unique<CConsoleProgress>(std::cerr, CConsoleProgress::Mode::Silent);
        pPort->pProgress->SetPrefix(pPort->strPrefix);
        rows.push_back(strName + ":");
        m_ports.push_back(std::move(pPort));
    }
    m_pBoard.reset();
    if (names.size() > 1 && ConsoleIsTerminal(2) && ConsoleMovesCursor(2))
        m_pBoard = std::make_unique<CConsoleBoard>(std::cerr, rows);
    for (size_t n = 0; n < m_ports.size(); ++n)
        m_ports[n]->pProgress->SetRowFunction(
            [this, n](const std::string& strRow) { m_pBoard->SetRow(n, strRow); });
    ApplyModes();
}

void CConsole::ServePort(size_t nPort) {
    t_nPort = nPort;
}

CConsole::Port& CConsole::ThisPort() const {
    return *m_ports[t_nPort < m_ports.size() ? t_nPort : 0];
}

// A terminal shows the bars moving, a log or a pipe each job's last line.
void CConsole::ApplyModes() {
    using Mode = CConsoleProgress::Mode;
    const Mode eMode = m_bQuiet               ? Mode::Silent
                       : m_pBoard             ? Mode::Row
                       : m_ports.size() > 1   ? Mode::FinalOnly
                       : ConsoleIsTerminal(2) ? Mode::Moving
                                              : Mode::FinalOnly;
    for (const auto& pPort : m_ports)
        pPort->pProgress->SetMode(eMode);
}

void CConsole::SetQuiet(BOOL bQuiet) {
    m_bQuiet = bQuiet;
    ApplyModes();
}

void CConsole::SetAnswerYes(BOOL bYes) {
    m_bAnswerYes = bYes;
}

void CConsole::CatchSignals() {
    ConsoleCatchSignals(OnSignal);
}

bool CConsole::Stopped() const {
    return g_nSignal != 0 || ThisPort().bUnanswered;
}

StopCause CConsole::StopReason() const {
    return g_nSignal != 0 ? StopCause::Signal : StopCause::Unanswered;
}

int CConsole::StopSignal() const {
    return g_nSignal;
}

// A port's bar is a window; its handle names the port.
HWND CConsole::ProgressWindow() const {
    return reinterpret_cast<HWND>(&ThisPort());
}

bool CConsole::IsProgressWindow(HWND hWnd) const {
    for (const auto& pPort : m_ports) {
        if (hWnd == reinterpret_cast<HWND>(pPort.get()))
            return true;
    }
    return false;
}

CWnd*& CConsole::AttachedProgress(HWND hWnd) {
    return reinterpret_cast<Port*>(hWnd)->pAttached;
}

void CConsole::BeginJob(const CConsoleJob& job) {
    std::lock_guard<std::mutex> lock(m_output);
    ThisPort().pProgress->BeginJob(job);
}

void CConsole::EndJob(bool bWhole) {
    std::lock_guard<std::mutex> lock(m_output);
    ThisPort().pProgress->EndJob(bWhole);
}

DWORD CConsole::BytesSent() const {
    return ThisPort().pProgress->BytesSent();
}

int CConsole::ErrorReports() const {
    return ThisPort().nErrorReports;
}

void CConsole::WriteResult(const std::string& strLine) {
    std::lock_guard<std::mutex> lock(m_output);
    std::cout << ThisPort().strPrefix + strLine + "\n" << std::flush;
}

LRESULT CConsole::ProgressMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (Stopped())
        return 0; // the line shows where the job stood at the stop
    if (!IsProgressWindow(hWnd))
        return 0;
    CConsoleProgress& progress = *reinterpret_cast<Port*>(hWnd)->pProgress;
    std::lock_guard<std::mutex> lock(m_output);
    switch (message) {
    case PBM_SETRANGE:
        progress.SetRange(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        break;
    case PBM_SETPOS:
        progress.SetPos(static_cast<int>(wParam));
        break;
    default:
        break;
    }
    return 0;
}

int CConsole::ShowBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    if (Stopped())
        return IDOK; // the job is ending on the stop: nothing to ask, nothing to report
    Port& port = ThisPort();
    if ((nType & MB_ICONMASK) == MB_ICONERROR) {
        std::lock_guard<std::mutex> lock(m_output);
        WriteReport(port, lpszText, lpszCaption);
        ++port.nErrorReports;
        return IDOK;
    }
    std::lock_guard<std::mutex> notice(m_notice);
    if (Stopped()) // while another port's notice waited
        return IDOK;
    {
        std::lock_guard<std::mutex> lock(m_output);
        WriteReport(port, lpszText, lpszCaption);
    }
    Acknowledge();
    return IDOK;
}

// Above the rows where there are rows; the caller holds m_output.
void CConsole::Write(const std::string& strText) {
    if (m_pBoard)
        m_pBoard->WriteAbove(strText);
    else
        std::cerr << strText << std::flush;
}

void CConsole::WriteReport(const Port& port, LPCSTR lpszText, LPCSTR lpszCaption) {
    port.pProgress->Break();
    Write(EveryLine(port.strPrefix, std::string(lpszCaption ? lpszCaption : "Fehler") + ": " +
                                        WithoutFinalBreak(lpszText) + "\n"));
}

// A notice has no cancel: Enter (or the program's standing answer) is the only answer.
// While it waits the rows are off the screen, so that the answer is typed below it.
void CConsole::Acknowledge() {
    if (m_bAnswerYes) {
        std::lock_guard<std::mutex> lock(m_output);
        Write(ThisPort().strPrefix + "(ohne Rückfrage bestätigt)\n");
        return;
    }
    if (!ConsoleIsTerminal(0)) {
        StopUnanswered();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_output);
        if (m_pBoard)
            m_pBoard->Hold();
        std::cerr << ThisPort().strPrefix + "Weiter mit Enter: " << std::flush;
    }
    const bool bAnswered = ConsoleReadLine() && !Stopped();
    {
        std::lock_guard<std::mutex> lock(m_output);
        if (!bAnswered)
            std::cerr << '\n' << std::flush;
        if (m_pBoard)
            m_pBoard->Resume();
    }
    if (!bAnswered)
        StopUnanswered();
}

// The box returns OK, and the port's write that would follow it fails.
void CConsole::StopUnanswered() {
    ThisPort().bUnanswered = true;
    ConsoleStopThisThreadsWrites();
}
