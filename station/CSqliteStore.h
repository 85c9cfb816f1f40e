// The station's store in one SQLite file (CStationStore): the library's own locking and
// journal make each transaction atomic, durable at its commit (synchronous=FULL) and
// serialised against every other process on the file (BEGIN IMMEDIATE, a wait of a few
// seconds for a process that holds the file).
#pragma once

#include <mutex>

#include "station/CStationStore.h"

struct sqlite3;

class CSqliteStore : public CStationStore {
public:
    CSqliteStore(const std::string& strPath, const CStationProcess& process);
    ~CSqliteStore() override;

    bool Open(Access eAccess);

    const std::string& Where() const override { return m_strPath; }
    bool SetNumbers(const CNumberSource& source) override;
    bool BeginChips(std::vector<CChipRecord>& chips,
                    const std::function<void(CChipRecord&)>& onNumber) override;
    bool PeekNumber(std::optional<uint64_t>& next) override;
    bool FinishChip(const CChipRecord& chip) override;
    bool ReadRecords(const std::string& strSince,
                     const std::function<void(const CChipRecord&)>& onRecord) override;

private:
    class CStatement;
    // What the library and the system said of the last failure.
    struct Failure {
        int nCode = 0;
        int nSystem = 0;
        std::string strText;
    };

    bool Transaction(const std::function<bool()>& body);
    bool Exec(const char* pszSql);
    void NoteFailure();
    bool SqlFail(const char* pszWhat);
    bool CreateSchema();
    bool CheckSchema();
    bool CloseAbandoned();
    bool StartCounter(const CNumberSource& source);
    bool KeepList(const CNumberSource& source);
    bool TakeNumber(uint64_t& nNumber);
    bool TakeFromCounter(uint64_t& nNumber);
    bool TakeSpare(uint64_t& nNumber, bool& bTaken);
    bool TakeFromList(uint64_t& nNumber);
    bool Held(uint64_t nNumber, bool& bHeld);
    bool InsertChip(CChipRecord& chip);
    bool WriteOutcome(const CChipRecord& chip);
    bool ReadJobs(CChipRecord& record);

    std::string m_strPath;
    CStationProcess m_process;
    int64_t m_nSession = 0; // this process's mark on its running chips
    CNumberSource m_source;
    sqlite3* m_db = nullptr;
    Failure m_failure;
    std::mutex m_mutex;
};
