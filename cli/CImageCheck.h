// The checks of an image file before anything is opened or sent. The device takes raw
// bytes, first byte to address 0, and its flash holds 2048 bytes; the link reads nothing
// back, so a wrong file would be programmed without a word. Refused: a file that cannot
// be read, an Intel HEX, S-record or ELF file (the message names the conversion), and,
// unless forced, an empty file or one larger than the flash.
#pragma once

#include <string>

#include "kernel/Kernel.h"

class CImageCheck {
public:
    enum class Format { Raw, IntelHex, SRecord, Elf };

    explicit CImageCheck(bool bForce);

    // TRUE when the image may be sent; else the German reason is in m_strReason.
    bool Check(const std::string& strPath);

    // What the first bytes of a file are.
    static Format Detect(const std::string& strHead);

    std::string m_strReason;
    DWORD m_nSize = 0; // the size of the last image checked

private:
    bool ReadHead(const std::string& strPath, std::string& strHead);
    bool Refuse(const std::string& strReason);

    bool m_bForce;
};
