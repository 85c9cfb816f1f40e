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
// port writes (ConsoleStopWrites), so that the job's next write fails as a cancelled
// write does and the job ends on its own failure path, closing its image file and its
// pacing event; the program asks Stopped() between jobs and ends the run, and the link
// closes the port. From the stop on the bar keeps the position it had, and no report is
// written: the failed write is the stop itself, which the program reports in its own
// words. Where the port writes cannot be stopped (Windows, ConsoleCanStopWrites), the
// program's stop handler is called instead at the job's next position or notice.
#pragma once

#include <functional>
#include <memory>

#include "ui/WinUser.h"
#include "ui/console/CConsoleProgress.h"

class CWnd;

// Why the binding cannot let a job go on.
enum class ConsoleStop {
    Unanswered, // a notice needs an answer and nobody can give one
    Signal,     // Ctrl+C, or the system asked the program to end
};

class CConsole {
public:
    // The program's one terminal.
    static CConsole& Get();

    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // No progress lines.
    void SetQuiet(BOOL bQuiet);
    // Notices are answered with OK, without asking.
    void SetAnswerYes(BOOL bYes);
    // Called at the stop where the port writes cannot be stopped; it must not return.
    void SetStopHandler(std::function<void(ConsoleStop eStop, int nSignal)> fnStop);
    // From now on Ctrl+C and the system's requests to end stop the run.
    void CatchSignals();
    // Whether the run was stopped, and why; nSignal is the signal's number for
    // ConsoleStop::Signal. A signal wins over an unanswered notice.
    bool Stopped() const;
    ConsoleStop StopReason() const;
    int StopSignal() const;

    // The handle of the progress bar, for a CProgressCtrl to attach to.
    HWND ProgressWindow() const;
    void BeginJob(const CConsoleJob& job);
    void EndJob();
    DWORD BytesSent() const;

    // How many reports with the error icon were written.
    int ErrorReports() const { return m_nErrorReports; }

    // What the binding's window functions do with the bar and with boxes.
    LRESULT ProgressMessage(UINT message, WPARAM wParam, LPARAM lParam);
    int ShowBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType);
    CWnd*& AttachedProgress() { return m_pAttached; }

private:
    CConsole();
    void WriteReport(LPCSTR lpszText, LPCSTR lpszCaption);
    void Acknowledge();
    void StopUnanswered();
    void EndIfWritesGoOn();

    BOOL m_bQuiet = FALSE;
    BOOL m_bAnswerYes = FALSE;
    bool m_bUnanswered = false;
    std::function<void(ConsoleStop, int)> m_fnStop;
    std::unique_ptr<CConsoleProgress> m_pProgress;
    CWnd* m_pAttached = nullptr;
    int m_nErrorReports = 0;
};
