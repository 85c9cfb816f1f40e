// An image file as korvanto-cli sends it, read once and checked before anything is
// opened. The device takes raw bytes, the first to address 0, into a 2048-byte flash,
// and the link reads nothing back: a wrong file would be programmed without a word.
// The bytes checked are the bytes sent (m_image): the file is not read again.
//   - Raw bytes are sent as the file stands. Refused unless forced: an empty file, one
//     larger than the flash. Always refused: one larger than 65536 bytes, the whole
//     address space of the 8051.
//   - Intel HEX and S-records (recognised by what they hold, CRecordReader) are read into
//     the image they describe, which is sent in place of the file. Refused at their
//     first fault, with its line; data from address 2048 on unless forced, beyond 0xFFFF
//     always.
//   - ELF is refused, with the command that makes Intel HEX of it.
//   - A file that cannot be opened or read is refused with the system's text, a name
//     that the system opens as a device (Windows' NUL, COM3 ...) as such (CImageFile).
#pragma once

#include <string>
#include <vector>

#include "image/CImageFile.h"
#include "kernel/Kernel.h"

class CImageReader {
public:
    using Format = CImageFile::Format;

    explicit CImageReader(bool bForce);

    // TRUE when the image may be sent; else the German reason, naming the file, is in
    // m_strReason.
    bool Read(const std::string& strPath);

    Format m_eFormat = Format::Raw;
    DWORD m_nSize = 0;         // the bytes that will be sent
    std::vector<BYTE> m_image; // the bytes to send: the raw file's, or the records' image
    std::string m_strReason;

private:
    bool CheckRaw(const std::string& strPath, unsigned long long nFileSize);
    bool Refuse(const std::string& strReason);

    bool m_bForce;
};

// The system's text for an error code, without its line end.
std::string CliSystemText(DWORD dwError);
