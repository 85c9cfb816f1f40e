// Random record files of both kinds, as toolchains write them and as they arrive broken:
// random data with gaps, Intel HEX with extended segment and linear addresses and start
// addresses, S-records of 16, 24 and 32-bit addresses with headers, count records and
// end records, upper and lower case, CR LF, blank lines, a byte order mark; and one
// fault in about a quarter of them. The same seed gives the same file.
#pragma once

#include <cstdint>
#include <string>

struct GeneratedFile {
    bool bIntel = true;
    std::string text;  // the file
    std::string plain; // the same records as srec_cat reads them: upper-case record
                       // letters ("s1" is no record to srec_cat), no byte order mark
    std::string what;  // the variations and the fault, for the report
};

GeneratedFile GenerateRecordFile(std::uint32_t nSeed);
