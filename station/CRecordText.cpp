/*
 * Turns a chip's record into text for machines, as a JSON line built through CJsonLine or as a CSV
 * line. CJsonLine's text starts with the schema field. Each Add appends a comma, the quoted key
 * and the value, so the object stays open until Line closes it. AddRecord adds the record's fields
 * in a fixed order, with the jobs as a JSON array from JobsJson. RecordCsv writes the same fields
 * in the header's order, each passed through CsvField.
 */
#include "station/CRecordText.h"

#include <vector>

namespace {

std::string JobsJson(const std::vector<CChipJob>& jobs) {
    std::string strJson = "[";
    for (const CChipJob& job : jobs) {
        // Before the first job strJson holds only "[", so a size above 1 means an object came
        // before and needs a comma.
        if (strJson.size() > 1)
            strJson += ",";
        strJson += "{\"job\":" + CJsonLine::Quoted(job.strName) +
                   ",\"outcome\":" + CJsonLine::Quoted(job.strOutcome) +
                   ",\"bytes\":" + std::to_string(job.nBytes) + "}";
    }
    return strJson + "]";
}

std::string CsvField(const std::string& str) {
    // A field with no comma, quote or line end goes out as it stands; otherwise it is put in
    // quotes with each quote doubled, so a"b becomes "a""b".
    if (str.find_first_of(",\"\r\n") == std::string::npos)
        return str;
    std::string strQuoted = "\"";
    for (const char c : str)
        strQuoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return strQuoted + "\"";
}

} // namespace

// The object opens with the schema field, so every key that Key adds can start with a comma.
CJsonLine::CJsonLine() : m_strText("{\"schema\":" + std::to_string(SCHEMA)) {}

void CJsonLine::Key(const std::string& strKey) {
    m_strText += "," + Quoted(strKey) + ":";
}

CJsonLine& CJsonLine::Add(const std::string& strKey, const std::string& strValue) {
    Key(strKey);
    m_strText += Quoted(strValue);
    return *this;
}

CJsonLine& CJsonLine::Add(const std::string& strKey, const char* pszValue) {
    return Add(strKey, std::string(pszValue));
}

CJsonLine& CJsonLine::Add(const std::string& strKey, int64_t nValue) {
    Key(strKey);
    m_strText += std::to_string(nValue);
    return *this;
}

CJsonLine& CJsonLine::Add(const std::string& strKey, bool bValue) {
    Key(strKey);
    m_strText += bValue ? "true" : "false";
    return *this;
}

CJsonLine& CJsonLine::AddOrNull(const std::string& strKey, const std::string& strValue) {
    if (!strValue.empty())
        return Add(strKey, strValue);
    return AddJson(strKey, "null");
}

// With no serial the value is null; a serial of 42 is written as the bare number 42, not in
// quotes.
CJsonLine& CJsonLine::AddOrNull(const std::string& strKey, const std::optional<uint64_t>& value) {
    return AddJson(strKey, value ? std::to_string(*value) : "null");
}

CJsonLine& CJsonLine::AddJson(const std::string& strKey, const std::string& strJson) {
    Key(strKey);
    m_strText += strJson;
    return *this;
}

CJsonLine& CJsonLine::AddRecord(const CChipRecord& record) {
    Add("time", record.strTime);
    Add("station", record.strStation);
    Add("port", record.strPort);
    AddOrNull("port_id", record.strPortId);
    AddOrNull("image", record.strImage);
    AddOrNull("image_sha256", record.strImageSha256);
    AddOrNull("serial", record.serial);
    AddOrNull("board", record.strBoard);
    AddJson("jobs", JobsJson(record.jobs));
    Add("duration_ms", record.nDurationMs);
    return Add("status", record.strStatus);
}

std::string CJsonLine::Quoted(const std::string& str) {
    static const char kHex[] = "0123456789abcdef";
    std::string strQuoted = "\"";
    for (const char c : str) {
        // The unsigned copy keeps bytes above 0x7F from testing as below 0x20 where char is
        // signed, so UTF-8 bytes pass through unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            strQuoted += std::string("\\") + c;
        else if (c == '\n')
            strQuoted += "\\n";
        else if (c == '\r')
            strQuoted += "\\r";
        else if (c == '\t')
            strQuoted += "\\t";
        else if (u < 0x20 || u == 0x7F)
            strQuoted += std::string("\\u00") + kHex[u >> 4] + kHex[u & 0xF];
        else
            strQuoted += c;
    }
    return strQuoted + "\"";
}

std::string RecordJson(const CChipRecord& record) {
    return CJsonLine().AddRecord(record).Line();
}

std::string RecordCsvHeader() {
    return "time,station,port,port_id,image,image_sha256,serial,board,jobs,duration_ms,status\n";
}

std::string RecordCsv(const CChipRecord& record) {
    std::string strJobs;
    for (const CChipJob& job : record.jobs)
        strJobs += (strJobs.empty() ? "" : ";") + job.strName + ":" + job.strOutcome + ":" +
                   std::to_string(job.nBytes);
    const std::vector<std::string> fields = {record.strTime,
                                             record.strStation,
                                             record.strPort,
                                             record.strPortId,
                                             record.strImage,
                                             record.strImageSha256,
                                             record.serial ? std::to_string(*record.serial) : "",
                                             record.strBoard,
                                             strJobs,
                                             std::to_string(record.nDurationMs),
                                             record.strStatus};
    std::string strLine;
    for (size_t n = 0; n < fields.size(); ++n)
        strLine += (n ? "," : "") + CsvField(fields[n]);
    return strLine + "\n";
}
