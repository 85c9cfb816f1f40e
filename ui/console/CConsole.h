// The terminal binding of the windowing services that the device jobs use: the
// progress bar's range and position, drawn as a line on stderr (CConsoleProgress), and
// message boxes, written to stderr as "caption: text". The jobs call the usual
// SendMessageA and MessageBoxA; the program that runs them sets the binding up here and
// says which job starts.
//
// A box with the error icon is a report: it is written and answered with OK at once. Any
// other box is a notice that a person must acknowledge: answered for them when the
// program says so (SetAnswerYes), else by Enter when standard input is a terminal; with
// neither, the run is stopped.
//
// The stop (a notice nobody can answer, Ctrl+C, the system's request to end) stops the
// port writes (ConsoleStopWrites), so that the job's write under way (even one the
// device holds up) and every later one fails as a cancelled write does and the job ends
// on its own failure path, closing its image file and its pacing event; the program asks
// Stopped() between jobs and ends the run, and the link closes the port. From the stop
// on the bar keeps the position it had, and no report is written: the failed write is
// the stop itself, which the program reports in its own words.
//
// Several ports: each has its own bar and its own count of reports, and is served by a
// thread of its own (ServePort); the bar, the boxes and the job the calling thread asks
// for are its port's. Then every line is prefixed by the port ("/dev/ttyUSB1: Schwerer
// Fehler: ..."); on a terminal the bars are rows redrawn in place (CConsoleBoard), the
// rest is written above them; notices wait for their answer one at a time, and a notice
// nobody can answer stops its own port alone (ConsoleStopThisThreadsWrites). One port is
// shown without a prefix, its bar a line of its own.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/WinUser.h"
#include "ui/console/CConsoleBoard.h"
#include "ui/console/CConsoleProgress.h"

class CWnd;

// Why the binding cannot let a job go on.
enum class StopCause {
    Unanswered, // a notice needs an answer and nobody can give one
    Signal,     // Ctrl+C, or the system asked the program to end
};

class CConsole {
public:
    // The program's one terminal.
    static CConsole& Get();

    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // The ports of the run, by the names the user gave, before any job; one port
    // (COM2) until then. Every line of a port is prefixed by its name when there are
    // several, or when bPrefix asks for it (a station's chip names its number so).
    void SetPorts(const std::vector<std::string>& names, bool bPrefix = false);
    // From now on the calling thread serves the port with this index in SetPorts.
    static void ServePort(size_t nPort);
    // No progress lines.
    void SetQuiet(BOOL bQuiet);
    // Notices are answered with OK, without asking.
    void SetAnswerYes(BOOL bYes);
    // From now on Ctrl+C and the system's requests to end stop the run.
    void CatchSignals();
    // Whether the run of the calling thread's port was stopped, and why; nSignal is the
    // signal's number for StopCause::Signal, 0 before one. A signal stops every port and
    // wins over an unanswered notice, which stops its own port.
    bool Stopped() const;
    StopCause StopReason() const;
    int StopSignal() const;

    // Of the calling thread's port: the handle of its progress bar, for a CProgressCtrl
    // to attach to; the job it starts and ends (bWhole: the job says that every byte of it
    // went out, which its last line then counts); the bytes its job put on the line.
    HWND ProgressWindow() const;
    void BeginJob(const CConsoleJob& job);
    void EndJob(bool bWhole = false);
    DWORD BytesSent() const;
    // How many reports with the error icon were written for the calling thread's port.
    int ErrorReports() const;
    // A line on stdout, prefixed by the calling thread's port when there are several.
    void WriteResult(const std::string& strLine);

    // What the binding's window functions do with the bars and with boxes.
    bool IsProgressWindow(HWND hWnd) const;
    LRESULT ProgressMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    int ShowBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType);
    // The window object attached to a bar (hWnd one of ProgressWindow's handles).
    CWnd*& AttachedProgress(HWND hWnd);

private:
    struct Port {
        std::string strPrefix; // "/dev/ttyUSB1: " with several ports
        std::unique_ptr<CConsoleProgress> pProgress;
        CWnd* pAttached = nullptr;
        int nErrorReports = 0;
        bool bUnanswered = false; // its notice could not be answered
    };

    CConsole();
    Port& ThisPort() const;
    void ApplyModes();
    void Write(const std::string& strText);
    void WriteReport(const Port& port, LPCSTR lpszText, LPCSTR lpszCaption);
    void Acknowledge();
    void StopUnanswered();

    BOOL m_bQuiet = FALSE;
    BOOL m_bAnswerYes = FALSE;
    std::vector<std::unique_ptr<Port>> m_ports; // at least one
    std::unique_ptr<CConsoleBoard> m_pBoard;    // several ports on a terminal
    std::mutex m_output; // what is written to stderr and stdout, and the bars
    std::mutex m_notice; // one notice at a time waits for its answer
};
