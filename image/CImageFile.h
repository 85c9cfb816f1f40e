// An image file read once, whole, through the system's file functions, and what it holds:
// raw bytes, Intel HEX or S-records (recognised by what they hold, CRecordReader), or an
// ELF file. Records are read into the image they describe. The bytes kept are the bytes
// to send: nothing needs to open the file again, so a file changed, replaced or growing
// afterwards changes nothing.
//
// Refused, with the German reason (m_strFault, to follow the file's name): a path that
// the system opens as a device in place of a file (Windows' CON, NUL, COM1 ...: a port
// is never an image), a name that the command line handed on changed (a Windows that
// gives programs only its code page's characters: "Ωmega.hex" arrives as "Omega.hex"),
// a file that cannot be opened or read (m_dwError holds the system's error, whose text
// the caller adds), and a record file with a fault (its line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/CImageMemory.h"
#include "kernel/WinTypes.h"

class CImageFile {
public:
    enum class Format { Raw, IntelHex, SRecord, Elf };

    // Larger than any record file of a 64 KB image: a larger file is read no further than
    // its first bytes, which tell an ELF file (m_bWhole FALSE).
    static constexpr unsigned long long CONTENT_LIMIT = 16ull * 1024 * 1024;

    // nLimit: the first address refused in records (at most CImageMemory::ADDRESS_SPACE). FALSE
    // when refused.
    bool Read(const std::string& strPath, std::uint32_t nLimit);

    // "roh", "Intel HEX", "S-Record", "ELF"
    static const char* FormatName(Format eFormat);

    Format m_eFormat = Format::Raw;
    unsigned long long m_nFileSize = 0; // the bytes the file held when it was read
    bool m_bWhole = false;              // raw: m_bytes holds the whole file
    std::vector<BYTE> m_bytes;          // raw: the file's bytes; records: their image
    unsigned m_nLine = 0;               // the line of a fault in the records, 0 for none
    DWORD m_dwError = 0; // the system's error when the file could not be opened or read
    std::string m_strFault;

private:
    bool Fault(const std::string& strFault);
    bool ReadContent(const std::string& strPath);
    bool ReadRecords(std::uint32_t nLimit);
};
