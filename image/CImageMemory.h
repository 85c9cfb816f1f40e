// The image that the records of a file describe, as it builds up: the byte at each
// address and the line that put it there. A record may repeat a byte another one gave
// the same address, never change it: which of two bytes the chip should get, nobody
// can tell. Addresses from the limit on are refused, so nothing beyond it is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CImageMemory {
public:
    // The 8051's address space: no image is larger.
    static constexpr std::uint32_t ADDRESS_SPACE = 0x10000;

    // nLimit: the first address refused, at most ADDRESS_SPACE.
    explicit CImageMemory(std::uint32_t nLimit);

    // FALSE with the fault in German (without the line's number) in m_strFault.
    bool Put(std::uint64_t nAddress, const std::vector<unsigned char>& data, unsigned nLine);

    bool Empty() const { return m_bytes.empty(); }
    // The bytes from address 0 to the highest one a record gave, gaps 0xFF (erased flash).
    std::vector<unsigned char> Image() const;

    std::string m_strFault;

private:
    bool Beyond(std::uint64_t nFirst, std::uint64_t nLast);

    std::uint32_t m_nLimit;
    std::uint32_t m_nEnd = 0; // the highest address given, plus one
    std::vector<unsigned char> m_bytes;
    std::vector<unsigned> m_lines; // the line that gave each address; 0 for none
};
