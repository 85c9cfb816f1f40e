/*
 * Reads Intel HEX or S-record text into a byte image. Detect picks the kind from the first
 * non-blank line and whether the content is text. Read splits the body into lines, decodes each
 * with CRecordLine and passes it through Take to TakeIntelHex or TakeSRecord, then ends with
 * Finish. State carries across lines: the Intel HEX base, the S-record data count, and the lines
 * of the end and last count records, which Finish checks after the last line. Every fault goes
 * through Fault, which adds the line number.
 */
#include "image/CRecordReader.h"

namespace {

const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr char DOS_END_OF_FILE = 0x1A;

// The content without a byte order mark before it and DOS end-of-file characters after it.
std::string Body(const std::string& strContent) {
    // compare clamps its count, so a content shorter than three bytes simply does not match the
    // mark.
    size_t nFirst = strContent.compare(0, 3, BYTE_ORDER_MARK) == 0 ? 3 : 0;
    size_t nEnd = strContent.size();
    // The loop stops at nFirst, so a content of only 0x1A characters after the mark gives an empty
    // body.
    while (nEnd > nFirst && strContent[nEnd - 1] == DOS_END_OF_FILE)
        --nEnd;
    return strContent.substr(nFirst, nEnd - nFirst);
}

// The line from nAt to the next LF (or the end), without its CR; nAt moves past it.
std::string NextLine(const std::string& strText, size_t& nAt) {
    const size_t nEnd = strText.find('\n', nAt);
    std::string strLine =
        strText.substr(nAt, nEnd == std::string::npos ? std::string::npos : nEnd - nAt);
    // With no LF left, nAt becomes size + 1 so that loops testing nAt <= size end. After "ab\n"
    // nAt is 3 == size, so Detect still reads one empty line and then stops at 4.
    nAt = nEnd == std::string::npos ? strText.size() + 1 : nEnd + 1;
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    return strLine;
}

bool Blank(const std::string& strLine) {
    return strLine.find_first_not_of(" \t") == std::string::npos;
}

bool IsText(const std::string& strText) {
    for (char c : strText) {
        const auto b = static_cast<unsigned char>(c);
        // Only printable ASCII, tab, CR and LF count as text; any byte above 0x7E, UTF-8 included,
        // makes the content non-text.
        if ((b < 0x20 || b > 0x7E) && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

std::string Unindented(const std::string& strLine) {
    const size_t nFirst = strLine.find_first_not_of(" \t");
    return nFirst == std::string::npos ? std::string() : strLine.substr(nFirst);
}

// Indented records still look like records (and are refused for it), never like raw text.
bool LooksLikeRecord(const std::string& strLine, RecordKind& eKind) {
    const std::string strRecord = Unindented(strLine);
    if (strRecord.empty())
        return false;
    if (strRecord[0] == ':') {
        eKind = RecordKind::IntelHex;
        return true;
    }
    if ((strRecord[0] == 'S' || strRecord[0] == 's') && strRecord.size() > 1 &&
        strRecord[1] >= '0' && strRecord[1] <= '9') {
        eKind = RecordKind::SRecord;
        return true;
    }
    return false;
}

const char* EndRecords(RecordKind eKind) {
    return eKind == RecordKind::IntelHex ? "Endesatz (Typ 01)" : "Endesatz (S7, S8 oder S9)";
}

} // namespace

bool CRecordReader::Detect(const std::string& strContent, RecordKind& eKind) {
    const std::string strBody = Body(strContent);
    std::string strFirst;
    size_t nAt = 0;
    // strFirst starts empty, which is blank, so at least one line is read. If every line is blank,
    // strFirst stays blank when the body ends.
    while (nAt <= strBody.size() && Blank(strFirst))
        strFirst = NextLine(strBody, nAt);
    const bool bText = IsText(strBody);
    if (LooksLikeRecord(strFirst, eKind)) {
        CRecordLine record;
        // A non-text content counts as records only when its first line decodes soundly, so a raw
        // image that happens to begin with ':' is not taken for one.
        return bText || record.Decode(Unindented(strFirst), eKind);
    }
    // Text before the records: a comment, a name. The records are still meant.
    while (bText && nAt <= strBody.size()) {
        if (LooksLikeRecord(NextLine(strBody, nAt), eKind))
            return true;
    }
    return false;
}

CRecordReader::CRecordReader(std::uint32_t nLimit) : m_memory(nLimit) {}

bool CRecordReader::Fault(unsigned nLine, const std::string& strFault) {
    m_nLine = nLine;
    m_strFault = nLine != 0 ? "Zeile " + std::to_string(nLine) + ": " + strFault : strFault;
    return false;
}

bool CRecordReader::Read(const std::string& strContent, RecordKind eKind) {
    m_eKind = eKind;
    const std::string strBody = Body(strContent);
    unsigned nLine = 0, nLastRecord = 0;
    CRecordLine record;
    for (size_t nAt = 0; nAt < strBody.size();) {
        const std::string strLine = NextLine(strBody, nAt);
        ++nLine;
        if (Blank(strLine))
            continue;
        // Blank lines after the end record pass; any other line is refused.
        if (m_nEndLine != 0)
            return Fault(nLine, "ein Satz nach dem " + std::string(EndRecords(eKind)) +
                                    " in Zeile " + std::to_string(m_nEndLine));
        if (!record.Decode(strLine, eKind))
            return Fault(nLine, record.m_strFault);
        if (!Take(record, nLine))
            return false;
        nLastRecord = nLine;
    }
    return Finish(nLastRecord);
}

bool CRecordReader::Finish(unsigned nLastLine) {
    const bool bCounted = m_nCountLine != 0 && m_nCountLine == nLastLine;
    // nLastLine is 0 when there were no records at all; that case falls through to the
    // empty-memory fault.
    if (m_nEndLine == 0 && nLastLine != 0 && !bCounted) {
        const char* pszCount = m_eKind == RecordKind::SRecord
                                   ? " und zuletzt kein passender Zählsatz (S5 oder S6)"
                                   : "";
        Fault(0, "nach Zeile " + std::to_string(nLastLine) + ": kein " + EndRecords(m_eKind) +
                     pszCount + ", die Datei ist wohl abgeschnitten");
        // This is set after Fault, because Fault(0, ...) has just reset m_nLine to 0.
        m_nLine = nLastLine;
        return false;
    }
    if (m_memory.Empty())
        return Fault(0, "kein Datensatz mit Daten, nichts zu senden");
    m_image = m_memory.Image();
    return true;
}

bool CRecordReader::Take(const CRecordLine& record, unsigned nLine) {
    if (!(m_eKind == RecordKind::IntelHex ? TakeIntelHex(record, nLine)
                                          : TakeSRecord(record, nLine)))
        return Fault(nLine, m_strFault);
    return true;
}

bool CRecordReader::TakeIntelHex(const CRecordLine& record, unsigned nLine) {
    // Types 02 and 04 carry their value as two big-endian bytes; any other length gives 0. For
    // example, a 04 record with 00 01 sets the base to 0x10000.
    const std::uint64_t nValue =
        record.m_data.size() == 2 ? (record.m_data[0] << 8 | record.m_data[1]) : 0;
    switch (record.m_nType) {
    case 0x00:
        // The base plus the record's 16-bit address gives the absolute address; the fault from Put
        // is passed on as it is.
        if (m_memory.Put(m_nBase + record.m_nAddress, record.m_data, nLine))
            return true;
        m_strFault = m_memory.m_strFault;
        return false;
    case 0x01:
        m_nEndLine = nLine;
        return true;
    case 0x02: // extended segment address: the value times 16
        // For example, a value of 0x1000 gives a base of 0x10000.
        m_nBase = nValue << 4;
        return true;
    case 0x04: // extended linear address: the upper 16 bits
        m_nBase = nValue << 16;
        return true;
    default: // 03 and 05: the start address, which the device has no use for
        return true;
    }
}

bool CRecordReader::TakeSRecord(const CRecordLine& record, unsigned nLine) {
    switch (record.m_nType) {
    case 1:
    case 2:
    case 3:
        ++m_nDataRecords;
        if (m_memory.Put(record.m_nAddress, record.m_data, nLine))
            return true;
        m_strFault = m_memory.m_strFault;
        return false;
    case 5:
    case 6:
        // In S5 and S6 records the address field holds the count of data records.
        if (record.m_nAddress == m_nDataRecords) {
            m_nCountLine = nLine;
            return true;
        }
        m_strFault = "der S" + std::to_string(record.m_nType) + "-Satz zählt " +
                     std::to_string(record.m_nAddress) + " Datensätze, es waren aber " +
                     std::to_string(m_nDataRecords);
        return false;
    case 7:
    case 8:
    case 9:
        m_nEndLine = nLine;
        return true;
    default: // S0: the header
        return true;
    }
}
