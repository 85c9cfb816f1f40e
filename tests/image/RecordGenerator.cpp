/*
 * Builds one random Intel HEX or S-record file from a seed, together with a plain twin and a
 * description of its variations. Make picks the format, MakeImage fills an address-to-byte map,
 * and IntelRecords or SRecords cut that map into Record values. Mutate may then damage one record,
 * and Render writes the records out twice. Note appends each choice to m_what. The format flags
 * must be drawn before Render runs, because Write and Render read them.
 */
#include "tests/image/RecordGenerator.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned>;

// Takes a by value so that it can append b and return the result without touching the caller's
// vector.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record before it is written: its type ("S1", "S9", or the Intel type as "00") and
// the bytes between the length and the checksum.
struct Record {
    std::string type;
    Bytes body;
    bool bData = false;
    unsigned nSumOff = 0;    // a fault: added to the checksum
    unsigned nLengthOff = 0; // a fault: added to the length
    bool bBadDigit = false;  // a fault: a "G" in place of the first digit after the mark
};

class Generator {
public:
    explicit Generator(std::uint32_t nSeed) : m_rng(nSeed) {}
    GeneratedFile Make();

private:
    // True for n percent of the draws: Chance(25) succeeds on the values 0 to 24 out of 0 to 99.
    bool Chance(unsigned nPercent) { return Between(0, 99) < nPercent; }
    unsigned Between(unsigned a, unsigned b) {
        return std::uniform_int_distribution<unsigned>(a, b)(m_rng);
    }
    void MakeImage();
    std::vector<std::pair<std::uint32_t, Bytes>> Chunks(unsigned nMax);
    void IntelRecords();
    void SRecords();
    void Mutate();
    Bytes Fields(const Record& record) const;
    std::string Write(const Record& record, bool bPlain) const;
    std::string Render(bool bPlain) const;
    void Note(const std::string& str) { m_what += (m_what.empty() ? "" : ", ") + str; }

    std::mt19937 m_rng;
    bool m_bIntel = true;
    std::map<std::uint32_t, unsigned> m_image;
    std::vector<Record> m_records;
    std::string m_what;
    bool m_bLowerDigits = false, m_bLowerLetter = false, m_bCrLf = false, m_bBlankLines = false,
         m_bMark = false;
};

void Generator::MakeImage() {
    // In 5% of files the lower bound is 0, so the image can be empty.
    const unsigned nBlocks = Between(Chance(5) ? 0 : 1, 5);
    const unsigned nTop = Chance(70) ? 0x800 : 0x10000;
    for (unsigned n = 0; n < nBlocks; ++n) {
        unsigned nStart = Between(0, nTop - 1);
        if (Chance(3)) {
            nStart = Between(0xFF00, 0x1FFFF); // beyond the 8051's address space
            Note("beyond 0xFFFF");
        }
        const unsigned nLength = Between(1, Chance(20) ? 600 : 64);
        for (unsigned i = 0; i < nLength; ++i)
            m_image.emplace(nStart + i, Between(0, 255)); // an address given twice keeps its byte
    }
}

// Runs of consecutive addresses, cut into pieces of at most nMax bytes.
std::vector<std::pair<std::uint32_t, Bytes>> Generator::Chunks(unsigned nMax) {
    std::vector<std::pair<std::uint32_t, Bytes>> chunks;
    // Drawn once per file: either the full record capacity or a small piece size.
    const unsigned nPiece = Chance(20) ? nMax : Between(1, 32);
    for (const auto& [nAddress, nByte] : m_image) {
        // The map iterates in ascending order, so a new chunk starts on a gap or when the piece is
        // full. For example, 0x10, 0x11 and 0x13 give chunks at 0x10 (two bytes) and 0x13.
        if (chunks.empty() || chunks.back().first + chunks.back().second.size() != nAddress ||
            chunks.back().second.size() >= nPiece)
            chunks.push_back({nAddress, {}});
        chunks.back().second.push_back(nByte);
    }
    if (Chance(25)) {
        // Shuffles with m_rng, so the order still depends only on the seed.
        std::shuffle(chunks.begin(), chunks.end(), m_rng);
        Note("out of order");
    }
    return chunks;
}

void Generator::IntelRecords() {
    const bool bSegments = Chance(40);
    Note(bSegments ? "segment addresses" : "linear addresses");
    std::uint32_t nBase = 0;
    bool bBaseGiven = false;
    for (auto& [nAddress, data] : Chunks(255)) {
        const std::uint32_t nLast = nAddress + static_cast<std::uint32_t>(data.size()) - 1;
        std::uint32_t nWanted = nAddress & 0xFFFF0000u;
        if (bSegments) {
            // A segment whose 64 KB window holds the whole record.
            const std::uint32_t nLow = nLast >= 0xFFFF ? (nLast - 0xFFFF + 15) / 16 : 0;
            // The upper bound nAddress / 16 keeps the base at or below nAddress, so the offset
            // cannot go negative. The min caps the segment at 16 bits.
            nWanted = 16 * std::min<std::uint32_t>(Between(nLow, nAddress / 16), 0xFFFF);
        }
        // Until a base record has been written, one may also be emitted without need, even when
        // the base is 0.
        if (nWanted != nBase || (!bBaseGiven && Chance(30))) {
            const unsigned nValue = bSegments ? nWanted >> 4 : nWanted >> 16;
            m_records.push_back(
                {bSegments ? "02" : "04", {0, 0, nValue >> 8 & 0xFF, nValue & 0xFF}});
            nBase = nWanted;
            bBaseGiven = true;
        }
        // Fits in 16 bits, because the base was chosen so that the record lies in its window.
        const std::uint32_t nOffset = nAddress - nBase;
        Bytes body = {nOffset >> 8 & 0xFF, nOffset & 0xFF};
        body.insert(body.end(), data.begin(), data.end());
        m_records.push_back({"00", body, true});
    }
    if (Chance(15))
        m_records.push_back({"03", {0, 0, 0, 0, 0x00, 0x30}});
    if (Chance(10))
        m_records.push_back({"05", {0, 0, 0, 0, 0, 0x30}});
    m_records.push_back({"01", {0, 0}});
}

void Generator::SRecords() {
    const std::uint32_t nTop = m_image.empty() ? 0 : m_image.rbegin()->first;
    // A 2-byte address covers up to 0xFFFF and a 3-byte address up to 0xFFFFFF.
    unsigned nAddressBytes = nTop > 0xFFFFFF ? 4 : nTop > 0xFFFF ? 3 : 2;
    nAddressBytes = Chance(30) ? std::max(nAddressBytes, Between(3, 4)) : nAddressBytes;
    const std::string strData = "S" + std::to_string(nAddressBytes - 1);
    // The end type pairs with the data type: 2 address bytes give S1 and S9, 3 give S2 and S8, 4
    // give S3 and S7.
    const std::string strEnd = "S" + std::to_string(11 - nAddressBytes);
    if (Chance(80))
        m_records.push_back({"S0", {0, 0, 'b', 'l', 'i', 'n', 'k'}});
    unsigned nData = 0;
    // With 4 address bytes, data can reach 246 bytes, so the count of 4 + 246 + 1 = 251 still fits
    // in one byte.
    for (auto& [nAddress, data] : Chunks(250 - nAddressBytes)) {
        Bytes body;
        // Writes the address big-endian, most significant byte first.
        for (unsigned i = nAddressBytes; i-- > 0;)
            body.push_back(nAddress >> (8 * i) & 0xFF);
        body.insert(body.end(), data.begin(), data.end());
        m_records.push_back({strData, body, true});
        ++nData;
    }
    const unsigned nEnding = Between(0, 9); // 0-3 count alone, 4-7 count and end, 8-9 end
    if (nEnding < 8) {
        const bool bWide = Chance(10);
        m_records.push_back(
            {bWide ? "S6" : "S5", bWide ? Bytes{nData >> 16 & 0xFF, nData >> 8 & 0xFF, nData & 0xFF}
                                        : Bytes{nData >> 8 & 0xFF, nData & 0xFF}});
        Note(nEnding < 4 ? "ends with its count" : "count and end");
    }
    if (nEnding >= 4)
        m_records.push_back({strEnd, Bytes(nAddressBytes, 0)});
}

// One fault, in about a quarter of the files.
void Generator::Mutate() {
    if (m_records.empty() || !Chance(25))
        return;
    // Chosen before the case is drawn; cases 2, 3, 7 and the default ignore it.
    Record& record = m_records[Between(0, static_cast<unsigned>(m_records.size()) - 1)];
    switch (Between(0, 8)) {
    case 0:
        record.nSumOff = Between(1, 255);
        Note("bad checksum");
        break;
    case 1:
        record.nLengthOff = Between(1, 3);
        Note("bad length");
        break;
    case 2:
        if (m_records.size() > 1) {
            m_records.pop_back();
            Note("end cut off");
        }
        break;
    case 3:
        // Copies the middle record to the end, after the end or count record.
        m_records.insert(m_records.end(), m_records[m_records.size() / 2]);
        Note("record after the end");
        break;
    case 4:
        if (!record.body.empty()) {
            m_records.push_back(record);
            m_records.back().body.back() ^= 0x01;
            // Moves the altered copy in front of the last record, so the file still ends with its
            // closing record.
            std::swap(m_records.back(), m_records[m_records.size() - 2]);
            Note("record repeated, last byte changed");
        }
        break;
    case 5:
        record.type = m_bIntel ? "06" : "S4";
        Note("unknown type");
        break;
    case 6:
        record.bBadDigit = true;
        Note("not a digit");
        break;
    case 7:
        if (!m_bIntel) {
            for (Record& r : m_records)
                if (r.type == "S5" || r.type == "S6")
                    r.body.back() = (r.body.back() + 1) & 0xFF;
            Note("count off by one");
        }
        break;
    default:
        // The upper bound size() lets the line land after the last record.
        m_records.insert(m_records.begin() + Between(0, static_cast<unsigned>(m_records.size())),
                         {"text", {}});
        Note("a line of text");
        break;
    }
}

// The bytes after the mark as the record stands: Intel HEX length, address, type, data;
// S-record count, address, data. The checksum follows.
Bytes Generator::Fields(const Record& record) const {
    if (!m_bIntel)
        return Concat({static_cast<unsigned>(record.body.size() + 1 + record.nLengthOff) & 0xFF},
                      record.body);
    // For Intel HEX, up to two leading body bytes are the address. The length counts only the
    // bytes after them.
    const auto split = record.body.begin() + std::min<size_t>(2, record.body.size());
    const size_t nData = record.body.end() - split;
    Bytes fields = {static_cast<unsigned>(nData + record.nLengthOff) & 0xFF};
    fields.insert(fields.end(), record.body.begin(), split);
    // Reads the type as hex, so "00" becomes 0 and "06" becomes 6. A "text" record never reaches
    // this point, because Write returns first.
    fields.push_back(static_cast<unsigned>(std::stoul(record.type, nullptr, 16)));
    fields.insert(fields.end(), split, record.body.end());
    return fields;
}

std::string Generator::Write(const Record& record, bool bPlain) const {
    if (record.type == "text")
        return "blink 1.0";
    std::string strLine = m_bIntel ? ":" : record.type;
    if (!m_bIntel && m_bLowerLetter && !bPlain)
        strLine[0] = 's';
    Bytes fields = Fields(record);
    unsigned nSum = 0;
    for (unsigned b : fields)
        nSum += b;
    // Intel HEX uses the two's complement and S-records the ones' complement of the byte sum. For
    // a sum of 4, these are 0xFC and 0xFB. A fault offset is added before the mask.
    fields.push_back(((m_bIntel ? 0x100 - nSum % 0x100 : 0xFF - nSum % 0x100) + record.nSumOff) &
                     0xFF);
    const size_t nFirst = strLine.size();
    // Two hex digits and the terminating NUL; every field is at most 0xFF.
    char digits[4];
    for (unsigned b : fields) {
        std::snprintf(digits, sizeof digits, m_bLowerDigits ? "%02x" : "%02X", b);
        strLine += digits;
    }
    if (record.bBadDigit)
        strLine[nFirst] = 'G';
    return strLine;
}

std::string Generator::Render(bool bPlain) const {
    // The UTF-8 byte order mark, left out of the plain text.
    std::string text = m_bMark && !bPlain ? "\xEF\xBB\xBF" : "";
    const char* pszEnd = m_bCrLf ? "\r\n" : "\n";
    for (size_t i = 0; i < m_records.size(); ++i) {
        text += Write(m_records[i], bPlain) + pszEnd;
        // Adds an empty line after records 3, 10, 17 and so on.
        if (m_bBlankLines && i % 7 == 3)
            text += pszEnd;
    }
    return text;
}

GeneratedFile Generator::Make() {
    m_bIntel = Chance(50);
    MakeImage();
    if (m_bIntel)
        IntelRecords();
    else
        SRecords();
    Mutate();
    m_bLowerDigits = Chance(20);
    // Only S-records have a record letter to lower-case.
    m_bLowerLetter = !m_bIntel && Chance(25);
    m_bCrLf = Chance(20);
    m_bBlankLines = Chance(10);
    m_bMark = Chance(5);
    for (const auto& [bOn, pszName] :
         {std::make_pair(m_bLowerDigits, "lower-case digits"),
          std::make_pair(m_bLowerLetter, "lower-case record letter"),
          std::make_pair(m_bCrLf, "CR LF"), std::make_pair(m_bBlankLines, "blank lines"),
          std::make_pair(m_bMark, "byte order mark")}) {
        if (bOn)
            Note(pszName);
    }
    // The plain text differs only in the byte order mark and the record letter's case. Digit case,
    // CR LF and blank lines stay the same.
    return {m_bIntel, Render(false), Render(true), m_what};
}

} // namespace

GeneratedFile GenerateRecordFile(std::uint32_t nSeed) {
    // A fresh generator on each call, so the file depends on the seed alone.
    return Generator(nSeed).Make();
}
