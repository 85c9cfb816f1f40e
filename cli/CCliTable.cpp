#include "cli/CCliTable.h"

#include <algorithm>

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

std::string CCliTable::Text() const {
    std::vector<size_t> widths;
    for (const auto& row : m_rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t n = 0; n < row.size(); ++n)
            widths[n] = std::max(widths[n], Columns(row[n]));
    }
    std::string strText;
    for (size_t nRow = 0; nRow < m_rows.size(); ++nRow) {
        std::string strLine;
        const auto& row = m_rows[nRow];
        for (size_t n = 0; n < row.size(); ++n) {
            const std::string strPad(widths[n] - Columns(row[n]), ' ');
            const bool bRight = nRow > 0 && n < m_right.size() && m_right[n];
            strLine += (n ? "  " : "") + (bRight ? strPad + row[n] : row[n] + strPad);
        }
        strLine.erase(strLine.find_last_not_of(' ') + 1);
        strText += strLine + "\n";
    }
    return strText;
}
