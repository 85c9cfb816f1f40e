// A table of text for the end of a run over several ports: columns as wide as their
// widest cell, two spaces apart; numbers right-aligned, everything else left.
#pragma once

#include <string>
#include <vector>

class CCliTable {
public:
    void AddRow(std::vector<std::string> cells);
    // Right-aligns this column from the second row on.
    void AlignRight(size_t nColumn);
    // The rows, each ended by a line break, without trailing blanks.
    std::string Text() const;

private:
    std::vector<std::vector<std::string>> m_rows;
    std::vector<bool> m_right;
};
