/*
 * Parses an "ADDRESS:FORM" text into an address, a byte count, an encoding and a byte order, which
 * the other methods then read. MaxNumber bounds what Bytes may encode. Occupied checks the target
 * bytes for anything but 0xFF. Numbered writes the result of Bytes into a copy of the image.
 */
#include "station/CSerialField.h"

#include <algorithm>

namespace {

// A whole unsigned number, decimal or with 0x hexadecimal, at most nMax.
bool ParseNumber(const std::string& strText, uint64_t nMax, uint64_t& nValue) {
    // OR-ing 0x20 folds 'X' to 'x'. A bare "0x" is too short to count as hexadecimal, so it fails
    // below as a decimal text with an 'x' in it.
    const bool bHex = strText.size() > 2 && strText[0] == '0' && (strText[1] | 0x20) == 'x';
    const std::string strDigits = bHex ? strText.substr(2) : strText;
    const std::string strAllowed = bHex ? "0123456789abcdefABCDEF" : "0123456789";
    if (strDigits.empty() || strDigits.find_first_not_of(strAllowed) != std::string::npos)
        return false;
    nValue = 0;
    for (const char c : strDigits) {
        const unsigned nDigit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        // Refuses a digit before the multiply could pass nMax. With nMax 10, "10" passes, since 1
        // is not above (10-0)/10 = 1. "11" fails at its second digit, since 1 > (10-1)/10 = 0.
        if (nValue > (nMax - nDigit) / (bHex ? 16 : 10))
            return false;
        nValue = nValue * (bHex ? 16 : 10) + nDigit;
    }
    return true;
}

uint64_t PowerOfTen(uint32_t nDigits) {
    uint64_t n = 1;
    for (uint32_t i = 0; i < nDigits; ++i)
        n *= 10;
    return n;
}

} // namespace

bool CSerialField::ParseForm(const std::string& strForm) {
    struct Form {
        const char* pszName;
        Kind eKind;
        uint32_t nSize;
        bool bLittleEndian;
    };
    static const Form kForms[] = {
        {"u16le", Kind::Binary, 2, true}, {"u16be", Kind::Binary, 2, false},
        {"u32le", Kind::Binary, 4, true}, {"u32be", Kind::Binary, 4, false},
        {"bcd4", Kind::Bcd, 2, false},    {"bcd8", Kind::Bcd, 4, false},
    };
    for (const Form& form : kForms) {
        if (strForm == form.pszName) {
            m_eKind = form.eKind;
            m_nSize = form.nSize;
            m_bLittleEndian = form.bLittleEndian;
            return true;
        }
    }
    uint64_t nWidth = 0;
    // Any other name must be "dec" followed by a width of 4 to 10: "dec8" gives an 8-byte Decimal
    // field, while "dec3" and "dec11" are refused.
    if (strForm.rfind("dec", 0) != 0 || !ParseNumber(strForm.substr(3), 10, nWidth) || nWidth < 4)
        return false;
    m_eKind = Kind::Decimal;
    m_nSize = static_cast<uint32_t>(nWidth);
    m_bLittleEndian = false;
    return true;
}

bool CSerialField::Parse(const std::string& strText, std::string& strError) {
    const size_t nColon = strText.find(':');
    uint64_t nAddress = 0;
    if (nColon == std::string::npos ||
        !ParseNumber(strText.substr(0, nColon), UINT32_MAX, nAddress)) {
        strError = "--serial braucht ADRESSE:FORM, etwa 0x7F0:u32le oder 2040:dec8, nicht „" +
                   strText + "“";
        return false;
    }
    m_strForm = strText.substr(nColon + 1);
    if (!ParseForm(m_strForm)) {
        strError = "unbekannte Form „" + m_strForm +
                   "“ der Seriennummer: u16le, u16be, u32le, u32be, bcd4, bcd8 oder dec4 bis dec10";
        return false;
    }
    // Set only after the form is accepted, so a refused text keeps the earlier address.
    m_nAddress = static_cast<uint32_t>(nAddress);
    return true;
}

uint64_t CSerialField::MaxNumber() const {
    switch (m_eKind) {
    case Kind::Binary:
        return m_nSize == 2 ? UINT16_MAX : UINT32_MAX;
    case Kind::Bcd:
        // Two digits per byte: bcd8 has 4 bytes, giving 10^8 - 1 = 99999999.
        return PowerOfTen(2 * m_nSize) - 1;
    case Kind::Decimal:
        break;
    }
    return PowerOfTen(m_nSize) - 1;
}

std::vector<uint8_t> CSerialField::Bytes(uint64_t nNumber) const {
    // The highest digits, or the highest byte, first.
    std::vector<uint8_t> bytes(m_nSize);
    // Fills from the last byte back, taking the lowest part of the number each time. For bcd4 and
    // 1234, byte 1 gets 0x34 and byte 0 gets 0x12.
    for (size_t i = m_nSize; i-- > 0;) {
        switch (m_eKind) {
        case Kind::Binary:
            bytes[i] = static_cast<uint8_t>(nNumber & 0xFF);
            nNumber >>= 8;
            break;
        case Kind::Bcd:
            bytes[i] = static_cast<uint8_t>(nNumber % 10 | (nNumber / 10 % 10) << 4);
            nNumber /= 100;
            break;
        case Kind::Decimal:
            bytes[i] = static_cast<uint8_t>('0' + nNumber % 10);
            nNumber /= 10;
            break;
        }
    }
    // Little-endian forms reverse the big-endian result: u32le of 0x12345678 gives 78 56 34 12.
    if (m_bLittleEndian)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

bool CSerialField::Occupied(const std::vector<uint8_t>& image) const {
    // Bytes past the image's end count as erased.
    for (uint64_t n = m_nAddress; n < End() && n < image.size(); ++n) {
        if (image[n] != 0xFF)
            return true;
    }
    return false;
}

std::vector<uint8_t> CSerialField::Numbered(std::vector<uint8_t> image, uint64_t nNumber) const {
    // Padding with 0xFF lets the copy below fit.
    if (image.size() < End())
        image.resize(End(), 0xFF);
    const std::vector<uint8_t> bytes = Bytes(nNumber);
    std::copy(bytes.begin(), bytes.end(), image.begin() + m_nAddress);
    return image;
}
