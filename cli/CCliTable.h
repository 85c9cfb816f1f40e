// A table of text for the end of a run over several ports: columns as wide as their
// widest cell, two spaces apart; numbers right-aligned, everything else left. Its
// lines stay within 80 columns where the first column is what makes them longer (a port
// named by a long /dev/serial/by-id/... path): such a first cell stands on a line of its
// own, and its row follows on the next line with that cell left blank. A table that the
// other columns alone make wider (all six jobs) is left as it is.
#pragma once

#include <string>
#include <vector>

class CCliTable {
public:
    static constexpr size_t WIDTH = 80; // the columns of a terminal that says nothing else

    void AddRow(std::vector<std::string> cells);
    // Right-aligns this column from the second row on.
    void AlignRight(size_t nColumn);
    // The rows, each ended by a line break, without trailing blanks.
    std::string Text() const;

private:
    std::vector<size_t> Widths() const;
    std::string Line(const std::vector<std::string>& row, bool bHeader,
                     const std::vector<size_t>& widths) const;

    std::vector<std::vector<std::string>> m_rows;
    std::vector<bool> m_right;
};
