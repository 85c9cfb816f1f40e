// The terminal binding of the windowing services that the device jobs use: the
// progress bar's range and position, drawn as a line on stderr (CConsoleProgress), and
// message boxes, written to stderr as "caption: text". The jobs call the usual
// SendMessageA and MessageBoxA; the program that runs them sets the binding up here and
// says which job starts.
//
// A box with the error icon is a report: it is written and answered with OK at once. Any
// other box is a notice that a person must acknowledge: answered for them when the
// program says so (SetAnswerYes), else by Enter when standard input is a terminal; with
// neither, the job cannot go on and the run is stopped before the box returns.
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
    // Called where a job cannot go on. It must not return: it ends the run and releases
    // what the run holds. nSignal is the signal's number for ConsoleStop::Signal.
    void SetStopHandler(std::function<void(ConsoleStop eStop, int nSignal)> fnStop);

    // From now on Ctrl+C and the system's requests to end stop the run at the job's next
    // step (a position of the bar, or the end of a notice); between its own steps the
    // program asks CaughtSignal.
    void CatchSignals();
    int CaughtSignal() const; // 0 while none came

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
    void StopIfSignalled();
    [[noreturn]] void Stop(ConsoleStop eStop, int nSignal);

    BOOL m_bQuiet = FALSE;
    BOOL m_bAnswerYes = FALSE;
    std::function<void(ConsoleStop, int)> m_fnStop;
    std::unique_ptr<CConsoleProgress> m_pProgress;
    CWnd* m_pAttached = nullptr;
    int m_nErrorReports = 0;
};
