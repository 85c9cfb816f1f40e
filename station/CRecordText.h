// A chip's record as text for machines: one JSON object on one line (with "schema": 1),
// or one CSV line (RFC 4180: a field with a comma, a quote or a line end in quotes).
// CJsonLine builds any such object, for the events of a run as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "station/CChipRecord.h"

class CJsonLine {
public:
    // The version of the objects' fields, in every object as "schema".
    static constexpr int SCHEMA = 1;

    CJsonLine();
    CJsonLine& Add(const std::string& strKey, const std::string& strValue);
    CJsonLine& Add(const std::string& strKey, const char* pszValue);
    CJsonLine& Add(const std::string& strKey, int64_t nValue);
    CJsonLine& Add(const std::string& strKey, bool bValue);
    // An empty text, or no value, as null.
    CJsonLine& AddOrNull(const std::string& strKey, const std::string& strValue);
    CJsonLine& AddOrNull(const std::string& strKey, const std::optional<uint64_t>& value);
    // A value that is JSON text already (an array, an object).
    CJsonLine& AddJson(const std::string& strKey, const std::string& strJson);
    // The record's fields.
    CJsonLine& AddRecord(const CChipRecord& record);

    // The object and its line end.
    std::string Line() const { return m_strText + "}\n"; }

    // A JSON string: quotes, backslashes and control characters escaped, the rest (UTF-8)
    // as it stands.
    static std::string Quoted(const std::string& str);

private:
    void Key(const std::string& strKey);

    std::string m_strText;
};

// The record as a JSON line.
std::string RecordJson(const CChipRecord& record);
// The CSV header line and a record's line; the jobs as "erase:sent:3;write:sent:2051".
std::string RecordCsvHeader();
std::string RecordCsv(const CChipRecord& record);
