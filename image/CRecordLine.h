// One line of an Intel HEX or S-record file, decoded and checked on its own: the mark
// (":", or "S" in either case), that every character after it is a hex digit (either case), the
// length the record gives against the bytes it holds, the checksum, and that the type is one of
// those the toolchains write with the length that type has. What the records mean together is
// CRecordReader's.
//
// Intel HEX   :LLAAAATT<data>CC  LL data bytes, CC makes the sum of all bytes 0 (mod 256)
//   00 data, 01 end of file, 02 extended segment address, 04 extended linear address,
//   03 and 05 start address
// S-record    STCC<address><data>KK  CC bytes follow it, KK makes the sum of the bytes
//   from CC on 0xFF (mod 256); the address has 2 bytes (S0, S1, S5, S9), 3 (S2, S6, S8)
//   or 4 (S3, S7)
//   S0 header, S1 S2 S3 data, S5 S6 count of data records, S7 S8 S9 end (start address)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class RecordKind { IntelHex, SRecord };

class CRecordLine {
public:
    // FALSE for a line that is no sound record, with the fault in German (without the
    // line's number) in m_strFault. The line has no line end.
    bool Decode(const std::string& strLine, RecordKind eKind);

    unsigned m_nType = 0;         // Intel HEX: the type byte; S-record: the digit after S
    std::uint32_t m_nAddress = 0; // the address field as it stands
    std::vector<unsigned char> m_data;
    std::string m_strFault;

private:
    bool Fault(const std::string& strFault);
    bool DecodeDigits(const std::string& strLine, size_t nFirst, std::vector<unsigned char>& bytes);
    bool DecodeIntelHex(const std::string& strLine);
    bool DecodeSRecord(const std::string& strLine);
    bool CheckSum(const std::vector<unsigned char>& bytes, unsigned nWanted);
    void TakeFields(const std::vector<unsigned char>& bytes, size_t nAddressBytes);
};

// "0x4C": a byte or an address in the form the messages give them.
std::string RecordHex(std::uint64_t nValue, int nDigits);
