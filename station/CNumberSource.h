// Where a run's serial numbers come from: the station's counter (its start given once,
// later runs go on from there, each run with its own step), or a list read from a file,
// each number used once, in the list's order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CNumberSource {
    enum class Kind { None, Counter, List };

    Kind eKind = Kind::None;
    std::optional<uint64_t> start; // the counter's new start (--serial-start)
    uint64_t nStep = 1;            // the counter's step in this run
    std::vector<uint64_t> list;    // the list's numbers in its order
    std::string strListFile;       // the list's file, for the messages
    uint64_t nMax = UINT64_MAX;    // the largest number the serial number's form holds
    std::string strForm;           // that form, for the messages ("dec4")
};

// Reads a list of serial numbers: one decimal number a line, blanks around it and CR LF
// line ends allowed, empty lines skipped. FALSE with the German reason, naming the file
// and the line, for a file that cannot be read, a line that is no number, a number given
// twice, an empty list.
bool ReadNumberList(const std::string& strPath, std::vector<uint64_t>& numbers,
                    std::string& strError);
