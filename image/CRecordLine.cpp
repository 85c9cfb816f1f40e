/*
 * Decodes one text line as an Intel HEX record or an S-record into its type, address and data
 * bytes, or into a German fault. Decode resets the fields and picks the decoder. Both decoders
 * turn the hex digits into bytes with DecodeDigits, check the length byte against the byte count,
 * then the checksum and the type, and only then build the address with TakeFields and copy the
 * data between header and checksum. RecordHex formats the numbers for these and other messages.
 */
#include "image/CRecordLine.h"

#include <cstdio>

namespace {

// A record's bytes besides its data; ":00000001FF" is exactly these five.
constexpr size_t HEX_FRAME_BYTES = 5; // length, two address bytes, type, checksum
constexpr int UNKNOWN = -1;

// The data bytes each Intel HEX type has; UNKNOWN for any count (data) or no such type.
int HexTypeLength(unsigned nType, bool& bKnown) {
    // Type 0 carries any count of data, types 1 to 5 fixed counts, and any higher type is unknown.
    static const int kLength[] = {UNKNOWN, 0, 2, 4, 2, 4};
    bKnown = nType < sizeof kLength / sizeof kLength[0];
    return bKnown ? kLength[nType] : UNKNOWN;
}

// The address bytes of each S-record type; 0 for S4, which no toolchain writes.
size_t SRecordAddressBytes(unsigned nType) {
    // Indexed by the type digit 0 to 9, which DecodeSRecord checks before calling.
    static const size_t kBytes[] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    return kBytes[nType];
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A character as a message shows it: printable ones in quotes, others as their byte.
std::string Shown(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F)
        return "„" + std::string(1, c) + "“";
    return "das Byte " + RecordHex(b, 2);
}

unsigned Sum(const std::vector<unsigned char>& bytes) {
    unsigned nSum = 0;
    // The last byte is the checksum itself and is left out of the sum.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        nSum += bytes[i];
    return nSum & 0xFFu;
}

} // namespace

std::string RecordHex(std::uint64_t nValue, int nDigits) {
    char buffer[24];
    // Zero-padded to nDigits hex digits after "0x": RecordHex(5, 4) gives "0x0005".
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", nDigits,
                  static_cast<unsigned long long>(nValue));
    return buffer;
}

bool CRecordLine::Decode(const std::string& strLine, RecordKind eKind) {
    m_nType = 0;
    // Must be zero before TakeFields, which shifts each address byte into it.
    m_nAddress = 0;
    m_data.clear();
    m_strFault.clear();
    return eKind == RecordKind::IntelHex ? DecodeIntelHex(strLine) : DecodeSRecord(strLine);
}

bool CRecordLine::Fault(const std::string& strFault) {
    m_strFault = strFault;
    return false;
}

// The bytes that the hex digits from nFirst to the end of the line stand for.
bool CRecordLine::DecodeDigits(const std::string& strLine, size_t nFirst,
                               std::vector<unsigned char>& bytes) {
    // Every character is checked before the count, so a bad character is reported at its 1-based
    // position even in a line of odd length.
    for (size_t i = nFirst; i < strLine.size(); ++i) {
        if (HexValue(strLine[i]) < 0)
            return Fault("Zeichen " + std::to_string(i + 1) + ": " + Shown(strLine[i]) +
                         " ist keine Hex-Ziffer");
    }
    const size_t nDigits = strLine.size() - nFirst;
    if (nDigits % 2 != 0)
        return Fault("ungerade Anzahl Hex-Ziffern (" + std::to_string(nDigits) + ")");
    for (size_t i = nFirst; i < strLine.size(); i += 2)
        bytes.push_back(
            static_cast<unsigned char>(HexValue(strLine[i]) * 16 + HexValue(strLine[i + 1])));
    return true;
}

bool CRecordLine::CheckSum(const std::vector<unsigned char>& bytes, unsigned nWanted) {
    // The checksum is the last byte; both decoders have checked that there are bytes before
    // calling.
    if (bytes.back() == nWanted)
        return true;
    return Fault("Prüfsumme " + RecordHex(bytes.back(), 2) + ", erwartet " + RecordHex(nWanted, 2));
}

// The address of nAddressBytes after the first byte, the data up to the checksum.
void CRecordLine::TakeFields(const std::vector<unsigned char>& bytes, size_t nAddressBytes) {
    // Address bytes are big-endian: 12 34 give 0x1234.
    for (size_t i = 1; i <= nAddressBytes; ++i)
        m_nAddress = m_nAddress << 8 | bytes[i];
}

bool CRecordLine::DecodeIntelHex(const std::string& strLine) {
    if (strLine.empty() || strLine[0] != ':')
        return Fault("kein Intel-HEX-Satz: die Zeile beginnt nicht mit „:“");
    std::vector<unsigned char> bytes;
    if (!DecodeDigits(strLine, 1, bytes))
        return false;
    if (bytes.size() < HEX_FRAME_BYTES)
        return Fault("zu kurz für einen Intel-HEX-Satz (" + std::to_string(bytes.size()) +
                     " Bytes, mindestens 5)");
    const size_t nLength = bytes[0];
    // ":0300300002337A1E" decodes to 8 bytes, 3 + 5, so its length byte fits.
    if (bytes.size() != nLength + HEX_FRAME_BYTES)
        return Fault("Länge " + RecordHex(nLength, 2) + " (" + std::to_string(nLength) +
                     " Datenbytes), der Satz hat aber " +
                     std::to_string(bytes.size() - HEX_FRAME_BYTES));
    // For that line the bytes before the checksum sum to 0xE2, so 0x100 − 0xE2 = 0x1E is wanted.
    if (!CheckSum(bytes, (0x100u - Sum(bytes)) & 0xFFu))
        return false;
    m_nType = bytes[3];
    bool bKnown = false;
    const int nTypeLength = HexTypeLength(m_nType, bKnown);
    if (!bKnown)
        return Fault("unbekannter Satztyp " + RecordHex(m_nType, 2).substr(2));
    if (nTypeLength != UNKNOWN && static_cast<size_t>(nTypeLength) != nLength)
        return Fault("Satztyp " + RecordHex(m_nType, 2).substr(2) + " mit " +
                     std::to_string(nLength) + " Datenbytes, erwartet " +
                     std::to_string(nTypeLength));
    TakeFields(bytes, 2);
    m_data.assign(bytes.begin() + 4, bytes.end() - 1);
    return true;
}

bool CRecordLine::DecodeSRecord(const std::string& strLine) {
    // A lower-case "s" is taken too.
    if (strLine.empty() || (strLine[0] != 'S' && strLine[0] != 's'))
        return Fault("kein S-Record: die Zeile beginnt nicht mit „S“");
    if (strLine.size() < 2 || strLine[1] < '0' || strLine[1] > '9')
        return Fault(strLine.size() < 2
                         ? "kein Satztyp nach " + Shown(strLine[0])
                         : "Zeichen 2: " + Shown(strLine[1]) + " ist kein Satztyp (S0 bis S9)");
    m_nType = static_cast<unsigned>(strLine[1] - '0');
    std::vector<unsigned char> bytes;
    if (!DecodeDigits(strLine, 2, bytes))
        return false;
    if (bytes.size() < 2)
        return Fault("zu kurz für einen S-Record");
    const size_t nCount = bytes[0];
    // The count covers address, data and checksum: "S9030000FC" has 03 and three bytes after it.
    if (bytes.size() != nCount + 1)
        return Fault("Länge " + RecordHex(nCount, 2) + " (" + std::to_string(nCount) +
                     " Bytes nach ihr), der Satz hat aber " + std::to_string(bytes.size() - 1));
    // There 03 + 00 + 00 = 3, and 0xFF − 3 = 0xFC.
    if (!CheckSum(bytes, 0xFFu - Sum(bytes)))
        return false;
    const size_t nAddressBytes = SRecordAddressBytes(m_nType);
    // Reached only after the checksum passed, so an S4 line with a wrong checksum reports the
    // checksum.
    if (nAddressBytes == 0)
        return Fault("unbekannter Satztyp S" + std::to_string(m_nType));
    // The count must leave room for the address and the checksum, so an S9 needs at least 3.
    if (nCount < nAddressBytes + 1)
        return Fault("S" + std::to_string(m_nType) + "-Satz zu kurz für seine Adresse von " +
                     std::to_string(nAddressBytes) + " Bytes");
    TakeFields(bytes, nAddressBytes);
    // The data lie between the address and the checksum; "S9030000FC" has none.
    m_data.assign(bytes.begin() + 1 + static_cast<long>(nAddressBytes), bytes.end() - 1);
    return true;
}
