#include "cli/CCliTable.h"

#include <algorithm>
#include <cstdint>

namespace {

// The columns a text takes on a terminal: one per UTF-8 character.
size_t Columns(const std::string& str) {
    return static_cast<size_t>(std::count_if(str.begin(), str.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

void CCliTable::AddRow(std::vector<std::string> cells) {
    m_rows.push_back(std::move(cells));
}

void CCliTable::AlignRight(size_t nColumn) {
    if (m_right.size() <= nColumn)
        m_right.resize(nColumn + 1, false);
    m_right[nColumn] = true;
}

// Each column as wide as its widest cell; the first no wider than the others leave of
// the table's width - unless they leave no room even for its header: then breaking the
// rows would not keep the table within its width, and nothing is broken.
std::vector<size_t> CCliTable::Widths() const {
    std::vector<size_t> widths;
    for (const auto& row : m_rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t n = 1; n < row.size(); ++n)
            widths[n] = std::max(widths[n], Columns(row[n]));
    }
    size_t nRest = 0;
    for (size_t n = 1; n < widths.size(); ++n)
        nRest += 2 + widths[n];
    const size_t nHeader = m_rows.empty() || m_rows[0].empty() ? 0 : Columns(m_rows[0][0]);
    const size_t nRoom = WIDTH > nRest + nHeader ? WIDTH - nRest : SIZE_MAX;
    for (size_t nRow = 0; nRow < m_rows.size() && !widths.empty(); ++nRow) {
        const size_t nFirst = m_rows[nRow].empty() ? 0 : Columns(m_rows[nRow][0]);
        if (nRow == 0 || nFirst <= nRoom)
            widths[0] = std::max(widths[0], nFirst);
    }
    return widths;
}

std::string CCliTable::Line(const std::vector<std::string>& row, bool bHeader,
                            const std::vector<size_t>& widths) const {
    std::string strLine;
    for (size_t n = 0; n < row.size(); ++n) {
        const std::string strPad(widths[n] - std::min(widths[n], Columns(row[n])), ' ');
        const bool bRight = !bHeader && n < m_right.size() && m_right[n];
        strLine += (n ? "  " : "") + (bRight ? strPad + row[n] : row[n] + strPad);
    }
    strLine.erase(strLine.find_last_not_of(' ') + 1);
    return strLine + "\n";
}

std::string CCliTable::Text() const {
    const std::vector<size_t> widths = Widths();
    std::string strText;
    for (size_t nRow = 0; nRow < m_rows.size(); ++nRow) {
        std::vector<std::string> row = m_rows[nRow];
        if (nRow > 0 && !row.empty() && Columns(row[0]) > widths[0]) {
            strText += row[0] + "\n"; // too long for the first column: a line of its own
            row[0].clear();
        }
        strText += Line(row, nRow == 0, widths);
    }
    return strText;
}
