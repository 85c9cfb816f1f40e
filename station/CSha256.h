// SHA-256 (FIPS 180-4) of bytes, as a record names the image a chip was sent: the same
// hex digits sha256sum prints for the file that holds those bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CSha256 {
public:
    CSha256();
    void Add(const uint8_t* pData, size_t nSize);
    // The digest as 64 lower-case hex digits; the object is spent then.
    std::string HexDigest();

    static std::string Of(const uint8_t* pData, size_t nSize);

private:
    void Block(const uint8_t* pBlock);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_buffer{};
    size_t m_nBuffered = 0;
    uint64_t m_nBytes = 0;
};
