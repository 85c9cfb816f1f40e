// Where a chip's own serial number goes in its image, and in which form: "ADDRESS:FORM",
// the address decimal or hexadecimal (0x7F0), the form one of
//   u16le u16be u32le u32be   the number in binary, low byte first or last
//   bcd4 bcd8                 packed BCD, two digits a byte, the highest digits first
//   dec4 ... dec10            ASCII decimal digits, zero-padded to that width
// The bytes replace the image's bytes there; an image that ends before them is filled
// with 0xFF (erased flash) up to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSerialField {
public:
    enum class Kind { Binary, Bcd, Decimal };

    // FALSE for a text that names no place or form, with the German reason in strError.
    bool Parse(const std::string& strText, std::string& strError);

    uint32_t Address() const { return m_nAddress; }
    uint32_t Size() const { return m_nSize; }
    // The end of its bytes: the address after the last.
    uint64_t End() const { return uint64_t(m_nAddress) + m_nSize; }
    // The largest number the form holds.
    uint64_t MaxNumber() const;
    // "dec6", as given.
    const std::string& FormName() const { return m_strForm; }

    // The number's bytes in this form; the number must be at most MaxNumber().
    std::vector<uint8_t> Bytes(uint64_t nNumber) const;
    // Whether the image holds a byte other than 0xFF where the number goes.
    bool Occupied(const std::vector<uint8_t>& image) const;
    // The image with the number in place.
    std::vector<uint8_t> Numbered(std::vector<uint8_t> image, uint64_t nNumber) const;

private:
    bool ParseForm(const std::string& strForm);

    uint32_t m_nAddress = 0;
    uint32_t m_nSize = 0;
    Kind m_eKind = Kind::Binary;
    bool m_bLittleEndian = true;
    std::string m_strForm;
};
