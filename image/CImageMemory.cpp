/*
 * Collects the bytes that decoded records place at their addresses into one image below a limit.
 * It remembers the line that gave each byte, so a conflicting record can be named. Put checks and
 * grows the image, Beyond words the refusal of an address past the limit, and Image hands out the
 * bytes.
 */
#include "image/CImageMemory.h"

#include "image/CRecordLine.h"

namespace {

constexpr unsigned char ERASED = 0xFF;

} // namespace

// Clamped, so no image ever grows past the 8051's 64 KB address space.
CImageMemory::CImageMemory(std::uint32_t nLimit)
    : m_nLimit(nLimit < ADDRESS_SPACE ? nLimit : ADDRESS_SPACE) {}

bool CImageMemory::Beyond(std::uint64_t nFirst, std::uint64_t nLast) {
    const std::string strRange = "Daten bei " + RecordHex(nFirst, 4) + "–" + RecordHex(nLast, 4);
    // With a limit of 2048 the message names 0x07FF as the flash's last address.
    if (m_nLimit < ADDRESS_SPACE)
        m_strFault = strRange + ", der Flash des 89C2051 endet bei " + RecordHex(m_nLimit - 1, 4) +
                     "; mit --force wird trotzdem gesendet";
    else
        m_strFault = strRange + ", jenseits von 0xFFFF, dem Ende des Adressraums des 8051; "
                                "das geht auch mit --force nicht";
    return false;
}

bool CImageMemory::Put(std::uint64_t nAddress, const std::vector<unsigned char>& data,
                       unsigned nLine) {
    if (data.empty())
        return true;
    const std::uint64_t nLast = nAddress + data.size() - 1;
    // For example, 16 bytes at 0x07F8 end at 0x0807 and are refused under a limit of 2048.
    if (nLast >= m_nLimit)
        return Beyond(nAddress, nLast);
    if (nLast >= m_bytes.size()) { // grows as the records reach further
        m_bytes.resize(static_cast<size_t>(nLast) + 1, ERASED);
        m_lines.resize(static_cast<size_t>(nLast) + 1, 0);
    }
    for (size_t i = 0; i < data.size(); ++i) {
        const size_t nAt = static_cast<size_t>(nAddress) + i;
        // A repeated byte with the same value passes and keeps the line that first gave it.
        if (m_lines[nAt] != 0 && m_bytes[nAt] != data[i]) {
            m_strFault = "Adresse " + RecordHex(nAt, 4) + " hat schon aus Zeile " +
                         std::to_string(m_lines[nAt]) + " den Wert " + RecordHex(m_bytes[nAt], 2) +
                         ", hier " + RecordHex(data[i], 2);
            return false;
        }
        m_bytes[nAt] = data[i];
        if (m_lines[nAt] == 0)
            m_lines[nAt] = nLine;
    }
    return true;
}

std::vector<unsigned char> CImageMemory::Image() const {
    return m_bytes;
}
