// The table at the end of a run over several ports: columns by the characters a terminal
// shows (a dash is one column, three bytes), and within 80 columns where a long port
// name would push it wider.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cli/CCliTable.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One parameter of the table test: the test's name, the rows fed to the table (header first), and
// the exact text expected back.
struct TableCase {
    const char* name;
    Rows rows;
    std::string text;
};

// Lets gtest print a failing case by its name instead of dumping the rows.
void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

// Long enough to push a six-column row past 80 columns, but not a three-column one. The second
// case moves it onto a line of its own; the fourth keeps it in its row.
const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// Widths count characters, not bytes. In the first case the Löschen column is 8 wide ("gesendet")
// plus a 2-column gap. So "–" is followed by 9 blanks, where a byte count would leave only 7.
const TableCase kTables[] = {
    {"DashesKeepTheColumns",
     {{"Port", "Löschen", "Schreiben", "Bytes", "Zeit", "Status"},
      {"COM7", "gesendet", "gesendet", "4105", "0:35", "0 ok"},
      {"COM12", "–", "–", "0", "0:00", "3 Port nicht geöffnet"}},
     "Port   Löschen   Schreiben  Bytes  Zeit  Status\n"
     "COM7   gesendet  gesendet    4105  0:35  0 ok\n"
     "COM12  –         –              0  0:00  3 Port nicht geöffnet\n"},
    {"ALongPortNameStandsOnALineOfItsOwn",
     {{"Port", "Löschen", "Schreiben", "Bytes", "Zeit", "Status"},
      {"/dev/ttyUSB0", "gesendet", "gesendet", "4105", "0:35", "0 ok"},
      {kById, "gesendet", "Fehler", "3", "0:00", "1 Fehler"}},
     "Port          Löschen   Schreiben  Bytes  Zeit  Status\n"
     "/dev/ttyUSB0  gesendet  gesendet    4105  0:35  0 ok\n" +
         kById +
         "\n"
         "              gesendet  Fehler         3  0:00  1 Fehler\n"},
    // Six jobs' columns are wider than 80 by themselves: no name is moved.
    {"ATableWiderWithoutItsNamesStaysWhole",
     {{"Port", "Übertragungstest", "Löschen", "Leer-Test", "Schreiben", "Vergleichen",
       "Schreibschutz", "Bytes", "Zeit", "Status"},
      {"/dev/ttyS1", "gesendet", "gesendet", "gesendet", "gesendet", "gesendet", "gesendet", "6417",
       "1:03", "0 ok"}},
     "Port        Übertragungstest  Löschen   Leer-Test  Schreiben  Vergleichen  Schreibschutz  "
     "Bytes  Zeit  Status\n"
     "/dev/ttyS1  gesendet          gesendet  gesendet   gesendet   gesendet     gesendet       "
     " 6417  1:03  0 ok\n"},
    {"ANameThatFitsStaysInItsRow",
     {{"Port", "Bytes", "Status"}, {kById, "4105", "0 ok"}},
     "Port" + std::string(kById.size() - 2, ' ') + "Bytes  Status\n" + kById + "   4105  0 ok\n"},
};

class CliTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(CliTable, LinesUpItsColumns) {
    CCliTable table;
    for (const auto& row : GetParam().rows)
        table.AddRow(row);
    // The third and second columns from the end are right-aligned. With six columns that is 3 and
    // 4, Bytes and Zeit, so "0" is padded to "    0".
    table.AlignRight(GetParam().rows[0].size() - 3);
    table.AlignRight(GetParam().rows[0].size() - 2);
    // The whole text is compared, including each line's trailing newline and any blanks between
    // columns.
    EXPECT_EQ(table.Text(), GetParam().text);
}

// Each instance is named by its case name, which must therefore be a valid, unique gtest name.
INSTANTIATE_TEST_SUITE_P(Table, CliTable, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
