#include "ui/console/CConsoleProgress.h"

#include <algorithm>
#include <cmath>

namespace {

std::string MinutesAndSeconds(DWORD nSeconds) {
    std::string strSeconds = std::to_string(nSeconds % 60);
    if (strSeconds.size() < 2)
        strSeconds.insert(0, "0");
    return std::to_string(nSeconds / 60) + ":" + strSeconds;
}

} // namespace

CConsoleProgress::CConsoleProgress(std::ostream& out, Mode eMode) : m_out(out), m_eMode(eMode) {}

void CConsoleProgress::BeginJob(const CConsoleJob& job) {
    if (m_bActive)
        EndJob();
    m_job = job;
    m_bActive = true;
    m_bRangeSet = false;
    m_bPosSet = false;
    m_bWhole = false;
    m_nPos = 0;
    m_strDrawn.clear();
    m_nDrawnWidth = 0;
}

void CConsoleProgress::SetRange(WORD nLower, WORD nUpper) {
    m_nLower = nLower;
    m_nUpper = nUpper;
    m_bRangeSet = true;
    m_bPosSet = false;
    Draw();
}

void CConsoleProgress::SetPos(int nPos) {
    m_nPos = nPos;
    m_bPosSet = m_bRangeSet;
    Draw();
}

void CConsoleProgress::EndJob(bool bWhole) {
    if (!m_bActive)
        return;
    m_bActive = false;
    m_bWhole = bWhole && m_bRangeSet;
    if (!m_bRangeSet || m_eMode == Mode::Silent)
        return; // a job that ended before it set its range has nothing to show
    const std::string strLine = m_strPrefix + Line(true);
    if (m_eMode == Mode::Row) {
        if (m_fnRow)
            m_fnRow(strLine);
    } else if (m_eMode == Mode::Moving) {
        const size_t nPad = m_nDrawnWidth > strLine.size() ? m_nDrawnWidth - strLine.size() : 0;
        m_out << '\r' + strLine + std::string(nPad, ' ') + '\n' << std::flush;
    } else {
        m_out << strLine + '\n' << std::flush;
    }
}

void CConsoleProgress::Break() {
    if (m_nDrawnWidth == 0)
        return;
    m_out << '\n' << std::flush;
    m_strDrawn.clear();
    m_nDrawnWidth = 0;
}

DWORD CConsoleProgress::BytesSent() const {
    if (!m_bRangeSet)
        return 0;
    if (m_bWhole)
        return m_job.nLineBytes;
    if (!IsStream())
        return m_job.nLineBytes; // the frame went out before the range was set
    if (!m_bPosSet)
        return 0; // a stream job sets its range before its frame
    const long long nBytes = static_cast<long long>(m_nPos) + m_job.nPosBytes;
    return static_cast<DWORD>(std::clamp<long long>(nBytes, 0, m_job.nLineBytes));
}

// Of the bytes, as the line says them: a job that waits after its frame has sent all of
// them while it waits.
int CConsoleProgress::Percent() const {
    if (m_job.nLineBytes == 0)
        return 100;
    return static_cast<int>(100ull * BytesSent() / m_job.nLineBytes);
}

// At the line rate for the bytes still to send; a waiting job's waits last 1 ms each.
DWORD CConsoleProgress::SecondsLeft() const {
    if (IsStream()) {
        const DWORD nLeft = m_job.nLineBytes - BytesSent();
        return static_cast<DWORD>(std::ceil(nLeft / m_job.dLineBytesPerSecond));
    }
    const int nWaitsLeft = std::max(0, m_nUpper - 1 - m_nPos);
    return static_cast<DWORD>((nWaitsLeft + 999) / 1000);
}

std::string CConsoleProgress::Line(bool bFinal) const {
    std::string strLine = std::string(m_job.pszName) + ": " + std::to_string(BytesSent()) +
                          " von " + std::to_string(m_job.nLineBytes) + " Bytes gesendet, " +
                          std::to_string(Percent()) + " %";
    if (!bFinal && KnowsTimeLeft())
        strLine += (IsStream() ? ", noch " : ", Pause noch ") + MinutesAndSeconds(SecondsLeft());
    return strLine;
}

// On a terminal only, and only when what it shows changes: a fast line sets thousands
// of positions a second.
void CConsoleProgress::Draw() {
    if (!m_bActive || !m_bRangeSet || (m_eMode != Mode::Moving && m_eMode != Mode::Row))
        return;
    const std::string strShown =
        std::to_string(Percent()) + "/" + std::to_string(KnowsTimeLeft() ? SecondsLeft() : 0);
    if (strShown == m_strDrawn)
        return;
    m_strDrawn = strShown;
    const std::string strLine = m_strPrefix + Line(false);
    if (m_eMode == Mode::Row) {
        if (m_fnRow)
            m_fnRow(strLine);
        return;
    }
    const size_t nPad = m_nDrawnWidth > strLine.size() ? m_nDrawnWidth - strLine.size() : 0;
    m_nDrawnWidth = strLine.size();
    m_out << '\r' + strLine + std::string(nPad, ' ') << std::flush;
}
