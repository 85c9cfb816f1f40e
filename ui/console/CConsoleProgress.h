// The progress bar of the terminal binding: one line per job on stderr. On a terminal
// the line is redrawn in place while the job runs; elsewhere (a log file, a pipe) only
// the job's last state is written, once, when the job ends.
#pragma once

#include <ostream>
#include <string>

#include "kernel/WinTypes.h"

// What the line says of a job. The bar itself carries only a range and a position, so
// the program that starts the job says what they stand for.
struct CConsoleJob {
    LPCSTR pszName;   // "Schreiben"
    DWORD nLineBytes; // every byte the job puts on the line: its frame and its data
    // FALSE for a stream job (transfer test, blank test, write, verify): with the bar at
    // position p, p + nPosBytes bytes are on the line. TRUE for a job that only waits
    // after its frame (erase, lock bits): the position counts waits of 1 ms each.
    BOOL bWaits;
    int nPosBytes;
};

class CConsoleProgress {
public:
    enum class Mode {
        Moving,    // a terminal: one line redrawn in place
        FinalOnly, // a log or a pipe: the job's last state, once
        Silent,    // nothing shown; the position is still followed
    };

    CConsoleProgress(std::ostream& out, Mode eMode);
    void SetMode(Mode eMode) { m_eMode = eMode; }

    // A new job: nothing is drawn until the job sets its range.
    void BeginJob(const CConsoleJob& job);
    void SetRange(WORD nLower, WORD nUpper);
    void SetPos(int nPos);
    // The job's last line: on a terminal it is finished, elsewhere written now.
    void EndJob();

    // Something else is written to the terminal: the line drawn so far is ended there,
    // and drawn anew below at the next position.
    void Break();

    // Bytes of the running (or last) job on the line, by the bar's position.
    DWORD BytesSent() const;

private:
    bool IsStream() const { return !m_job.bWaits; }
    int Percent() const;
    DWORD SecondsLeft() const;
    std::string Line(bool bFinal) const;
    void Draw();

    std::ostream& m_out;
    Mode m_eMode;
    bool m_bActive = false;   // a job is running
    bool m_bRangeSet = false; // the running job has set its range
    bool m_bPosSet = false;   // and a position after it
    CConsoleJob m_job{"", 0, FALSE, 0};
    int m_nLower = 0;
    int m_nUpper = 0;
    int m_nPos = 0;
    std::string m_strDrawn; // what the terminal shows now, without the time left
    size_t m_nDrawnWidth = 0;
};
