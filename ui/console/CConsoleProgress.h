// The progress bar of the terminal binding: one line per job on stderr. On a terminal
// the line is redrawn in place while the job runs; elsewhere (a log file, a pipe) only
// the job's last state is written, once, when the job ends. With several ports each has
// its own bar, its lines prefixed by the port; on a terminal each is one row of a board
// that the binding draws (Mode::Row).
#pragma once

#include <functional>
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
    // after its frame (erase, lock bits): the position counts waits of 1 ms each, shown
    // as the pause's time left; the percentage counts bytes for every job.
    BOOL bWaits;
    int nPosBytes;
    // The bytes a second the port's line carries at its settings, for the time left; 0
    // when they are not known, and no time left is shown.
    double dLineBytesPerSecond;
};

class CConsoleProgress {
public:
    enum class Mode {
        Moving,    // a terminal: one line redrawn in place
        FinalOnly, // a log or a pipe: the job's last state, once
        Silent,    // nothing shown; the position is still followed
        Row,       // a terminal with several bars: the line is handed to the row function
    };

    CConsoleProgress(std::ostream& out, Mode eMode);
    void SetMode(Mode eMode) { m_eMode = eMode; }
    // Before every line: "/dev/ttyUSB1: " with several ports.
    void SetPrefix(const std::string& strPrefix) { m_strPrefix = strPrefix; }
    // Mode::Row: called with the line (its prefix first) whenever what it shows changes.
    void SetRowFunction(std::function<void(const std::string&)> fnRow) {
        m_fnRow = std::move(fnRow);
    }

    // A new job: nothing is drawn until the job sets its range.
    void BeginJob(const CConsoleJob& job);
    void SetRange(WORD nLower, WORD nUpper);
    void SetPos(int nPos);
    // The job's last line: on a terminal it is finished, elsewhere written now. bWhole:
    // the job sent every byte, also those the bar cannot show (the frame of an empty
    // image, which sets no position after its range).
    void EndJob(bool bWhole = false);

    // Something else is written to the terminal: the line drawn so far is ended there,
    // and drawn anew below at the next position.
    void Break();

    // Bytes of the running (or last) job on the line, by the bar's position.
    DWORD BytesSent() const;

private:
    bool IsStream() const { return !m_job.bWaits; }
    int Percent() const;
    DWORD SecondsLeft() const;
    bool KnowsTimeLeft() const { return !IsStream() || m_job.dLineBytesPerSecond > 0; }
    std::string Line(bool bFinal) const;
    void Draw();

    std::ostream& m_out;
    Mode m_eMode;
    std::string m_strPrefix;
    std::function<void(const std::string&)> m_fnRow;
    bool m_bActive = false;   // a job is running
    bool m_bRangeSet = false; // the running job has set its range
    bool m_bPosSet = false;   // and a position after it
    bool m_bWhole = false;    // the job said that every byte went out
    CConsoleJob m_job{"", 0, FALSE, 0, 0};
    int m_nLower = 0;
    int m_nUpper = 0;
    int m_nPos = 0;
    std::string m_strDrawn; // what the terminal shows now, without the time left
    size_t m_nDrawnWidth = 0;
};
