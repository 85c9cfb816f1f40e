// Intel HEX and S-record files, recognised by what they hold, checked record by record
// and read into the image they describe: the bytes from address 0 to the highest one
// given, gaps 0xFF (erased flash) - what "srec_cat FILE -fill 0xFF 0 END -o out -binary"
// gives. Blank lines and CR LF line ends are allowed, as is a byte order mark at the
// start and the end-of-file character 0x1A that DOS tools write at the end.
//
// Refused, with the line: a record that is not sound (CRecordLine), data at or beyond the
// limit, a byte that two records give different values, a count record (S5, S6) that
// does not match the data records before it, a record after the end record, and a file
// that is not known to be complete: a file cut off after any line is otherwise
// well-formed, and the chip would get part of the program without a word. Complete is
// a file that ends with its end record (Intel HEX: type 01; S-records: S7, S8 or S9) or,
// S-records without one, with a count record: srec_cat writes no S9 unless it is given
// a start address, and the count of the data records before it proves that none is
// missing. A file without any data byte is refused as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/CImageMemory.h"
#include "image/CRecordLine.h"

class CRecordReader {
public:
    // TRUE when the content is meant as records, with their kind. A line looks like a
    // record when it starts (after blanks) as one does: ":", or "S" or "s" and a digit.
    // Records are meant when the first line that is not blank looks like one and either
    // the whole content is text or that line is a sound record, or when the content is
    // text and any of its lines looks like a record. A raw image that starts with ':' or
    // 'S' holds bytes that are no text; so a damaged record file is still read as one and
    // refused, never sent as it is, and so is a record file with a line of text before
    // its records.
    static bool Detect(const std::string& strContent, RecordKind& eKind);

    // nLimit: the first address refused (2048 for the flash, 0x10000 when forced).
    explicit CRecordReader(std::uint32_t nLimit);

    // FALSE with the German fault, "Zeile N: ..." where a line has it, in m_strFault.
    bool Read(const std::string& strContent, RecordKind eKind);

    std::vector<unsigned char> m_image;
    unsigned m_nLine = 0; // the line of the fault, 0 for none
    std::string m_strFault;

private:
    bool Fault(unsigned nLine, const std::string& strFault);
    bool Take(const CRecordLine& record, unsigned nLine);
    bool TakeIntelHex(const CRecordLine& record, unsigned nLine);
    bool TakeSRecord(const CRecordLine& record, unsigned nLine);
    bool Finish(unsigned nLastLine);

    RecordKind m_eKind = RecordKind::IntelHex;
    CImageMemory m_memory;
    std::uint64_t m_nBase = 0;   // Intel HEX: the base that types 02 and 04 set
    unsigned m_nDataRecords = 0; // S-records: S1, S2 and S3 so far
    unsigned m_nEndLine = 0;     // the line of the end record, 0 before it
    unsigned m_nCountLine = 0;   // S-records: the line of the last count record
};
