/*
 * Reads a file of serial numbers into a vector in file order. Each line is trimmed, skipped when
 * empty, checked to be plain decimal and checked against the earlier lines. Any fault ends the
 * read with a German message naming the file and the line, and numbers appended before it stay in
 * the vector.
 */
#include "station/CNumberSource.h"

#include <fstream>
#include <map>

namespace {

std::string Trimmed(const std::string& str) {
    const size_t nFirst = str.find_first_not_of(" \t\r");
    if (nFirst == std::string::npos)
        return std::string();
    return str.substr(nFirst, str.find_last_not_of(" \t\r") + 1 - nFirst);
}

// Nineteen digits at most keep stoull from overflowing, because 9999999999999999999 is below
// UINT64_MAX, which has 20 digits.
bool DecimalNumber(const std::string& str, uint64_t& nValue) {
    if (str.empty() || str.size() > 19 || str.find_first_not_of("0123456789") != std::string::npos)
        return false;
    nValue = std::stoull(str);
    return true;
}

} // namespace

bool ReadNumberList(const std::string& strPath, std::vector<uint64_t>& numbers,
                    std::string& strError) {
    const std::string strFile = "die Nummernliste „" + strPath + "“";
    std::ifstream file(strPath, std::ios::binary);
    if (!file) {
        strError = strFile + " lässt sich nicht lesen";
        return false;
    }
    std::map<uint64_t, size_t> lineOf;
    std::string strLine;
    for (size_t nLine = 1; std::getline(file, strLine); ++nLine) {
        const std::string strNumber = Trimmed(strLine);
        uint64_t nNumber = 0;
        if (strNumber.empty())
            continue;
        if (!DecimalNumber(strNumber, nNumber)) {
            strError = strFile + ", Zeile " + std::to_string(nLine) + ": „" + strNumber +
                       "“ ist keine Nummer (eine Dezimalzahl je Zeile)";
            return false;
        }
        const auto [it, bNew] = lineOf.emplace(nNumber, nLine);
        if (!bNew) {
            strError = strFile + ", Zeile " + std::to_string(nLine) + ": die Nummer " + strNumber +
                       " steht schon in Zeile " + std::to_string(it->second);
            return false;
        }
        numbers.push_back(nNumber);
    }
    // Only bad() means a read error, since reaching the end of the file also sets failbit.
    if (file.bad()) {
        strError = strFile + " lässt sich nicht zu Ende lesen";
        return false;
    }
    if (numbers.empty()) {
        strError = strFile + " enthält keine Nummer";
        return false;
    }
    return true;
}
