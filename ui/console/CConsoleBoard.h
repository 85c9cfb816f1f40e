// Several progress lines on a terminal, one row per port, each redrawn in place while
// the others stay; what else is written (reports, notices) goes above the rows, which
// are drawn again below it. Rows longer than a terminal of 80 columns are shortened at
// their start, so that none wraps and the rows stay where they are.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class CConsoleBoard {
public:
    CConsoleBoard(std::ostream& out, std::vector<std::string> rows);

    // The row's new text; drawn at once unless the rows are held.
    void SetRow(size_t nRow, const std::string& strText);
    // Whole lines above the rows.
    void WriteAbove(const std::string& strText);
    // The rows leave the screen until Resume, for a question whose answer is typed below it.
    void Hold();
    void Resume();

private:
    void Show();
    void Clear();

    std::ostream& m_out;
    std::vector<std::string> m_rows;
    bool m_bShown = false; // the rows are on the screen, the cursor on the line below them
    bool m_bHeld = false;
};
