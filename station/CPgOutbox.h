// The outcomes of chips that a station's server did not take when they ended (the server
// away), kept in the station's local SQLite file until it answers again: each with the
// whole record, so that nothing is lost when it never answers, and with the server's
// store it belongs to. Each write is durable before it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "station/CChipRecord.h"

struct sqlite3;

class CPgOutbox {
public:
    explicit CPgOutbox(const std::string& strPath);
    ~CPgOutbox();
    CPgOutbox(const CPgOutbox&) = delete;
    CPgOutbox& operator=(const CPgOutbox&) = delete;

    // Opens the file, made with its table where it is missing. FALSE with the German
    // reason in Error().
    bool Open();
    const std::string& Path() const { return m_strPath; }
    const std::string& Error() const { return m_strError; }

    // Keeps the chip's record for the server's store strStore (the chip's nId is the
    // server's); a second outcome of the same chip replaces the first.
    bool Keep(const std::string& strStore, const CChipRecord& chip);
    // The records kept for strStore, oldest first.
    bool Read(const std::string& strStore, std::vector<CChipRecord>& records);
    // The chip's record, handed over, leaves the file.
    bool Remove(const std::string& strStore, int64_t nChip);
    size_t Count(const std::string& strStore) const;

private:
    bool Fail(const char* pszWhat);

    std::string m_strPath;
    std::string m_strError;
    sqlite3* m_db = nullptr;
};
