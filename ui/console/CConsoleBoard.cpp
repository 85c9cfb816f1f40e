/*
 * Draws the rows with ANSI cursor moves. Show writes every row and leaves the cursor below them,
 * SetRow climbs to one row and comes back, and Clear climbs to the first row and erases to the
 * screen's end. m_bShown keeps Show and Clear from repeating, and Hold keeps the rows off the
 * screen until Resume.
 */
#include "ui/console/CConsoleBoard.h"

namespace {

// The widest row that leaves the last column of an 80-column terminal free.
constexpr size_t ROW_WIDTH = 79;

// What the terminal shows: one column per UTF-8 character.
size_t Columns(const std::string& str) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx).
    size_t n = 0;
    for (const char c : str)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Drops leading characters until ROW_WIDTH - 1 columns remain. It then skips continuation bytes so
// no character is split, and puts the one-column ellipsis first: a 100-column row keeps its last
// 78 columns.
std::string Fitting(const std::string& strRow) {
    size_t nColumns = Columns(strRow);
    if (nColumns <= ROW_WIDTH)
        return strRow;
    size_t at = 0;
    for (; nColumns > ROW_WIDTH - 1; ++at)
        nColumns -= (static_cast<unsigned char>(strRow[at]) & 0xC0) != 0x80;
    while (at < strRow.size() && (static_cast<unsigned char>(strRow[at]) & 0xC0) == 0x80)
        ++at;
    return "…" + strRow.substr(at);
}

std::string Up(size_t n) {
    return "\x1b[" + std::to_string(n) + "A";
}

std::string Down(size_t n) {
    return "\x1b[" + std::to_string(n) + "B";
}

constexpr const char* CLEAR_TO_LINE_END = "\x1b[K";
constexpr const char* CLEAR_TO_SCREEN_END = "\x1b[J";

} // namespace

CConsoleBoard::CConsoleBoard(std::ostream& out, std::vector<std::string> rows)
    : m_out(out), m_rows(std::move(rows)) {}

void CConsoleBoard::SetRow(size_t nRow, const std::string& strText) {
    if (nRow >= m_rows.size())
        return;
    m_rows[nRow] = strText;
    if (m_bHeld)
        return;
    if (!m_bShown) {
        Show();
        return;
    }
    // The cursor sits below the last row, so row 0 of three is three lines up.
    const size_t nUp = m_rows.size() - nRow;
    m_out << Up(nUp) + '\r' + Fitting(strText) + CLEAR_TO_LINE_END + '\r' + Down(nUp) << std::flush;
}

void CConsoleBoard::WriteAbove(const std::string& strText) {
    Clear();
    m_out << strText << std::flush;
    if (!m_bHeld)
        Show();
}

void CConsoleBoard::Hold() {
    Clear();
    m_bHeld = true;
}

void CConsoleBoard::Resume() {
    m_bHeld = false;
    Show();
}

void CConsoleBoard::Show() {
    if (m_bShown)
        return;
    std::string strRows;
    for (const std::string& strRow : m_rows)
        strRows += Fitting(strRow) + CLEAR_TO_LINE_END + '\n';
    m_out << strRows << std::flush;
    m_bShown = true;
}

void CConsoleBoard::Clear() {
    if (!m_bShown)
        return;
    m_out << Up(m_rows.size()) + '\r' + CLEAR_TO_SCREEN_END << std::flush;
    m_bShown = false;
}
