// The station's store on a PostgreSQL server that several stations share (CStationStore).
// Every transaction that takes numbers first locks the counter's row (SELECT ... FOR
// UPDATE): the stations' number transactions then run one after the other, without the
// retries that serialisable transactions would need under load; the lock lasts a few
// milliseconds and goes with a connection that breaks. A unique index on the numbers that
// chips hold refuses a number twice in any case. A cycle's chips take their numbers
// together: two exchanges with the server however many they are.
//
// The server away: a chip's outcome that cannot reach it is kept in the station's local
// SQLite file (CPgOutbox) and handed over when the server answers again, before anything
// else; the outcome is written as one statement that gives the same result when written
// twice, so that a hand-over cut short counts once. No number is taken while the server
// is away: BeginChips fails and Away() says why.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "station/CPgConnection.h"
#include "station/CPgOutbox.h"
#include "station/CStationStore.h"

class CPgStore : public CStationStore {
public:
    // strConnInfo: a libpq connection string. strOutbox: the station's local SQLite file
    // for the outcomes the server does not take at once.
    CPgStore(const std::string& strConnInfo, const std::string& strOutbox,
             const CStationProcess& process);

    bool Open(Access eAccess);

    const std::string& Where() const override { return m_db.Where(); }
    bool SetNumbers(const CNumberSource& source) override;
    bool BeginChips(std::vector<CChipRecord>& chips,
                    const std::function<void(CChipRecord&)>& onNumber) override;
    bool PeekNumber(std::optional<uint64_t>& next) override;
    bool FinishChip(const CChipRecord& chip) override;
    bool ReadRecords(const std::string& strSince,
                     const std::function<void(const CChipRecord&)>& onRecord) override;

    // Whether the last failure was the server not answering: it may answer again.
    bool Away() const override { return m_db.Away(); }
    // How many chips' outcomes wait in the local file for the server.
    size_t Waiting() const override { return m_outbox.Count(m_strStoreId); }

private:
    bool DbFail();
    bool Transaction(const std::function<bool()>& body);
    bool Connected();
    bool CreateSchema();
    bool CheckSchema();
    bool HandOver();
    bool CloseAbandoned();
    bool StartCounter(const CNumberSource& source);
    bool KeepList();
    bool OpenCycle(std::vector<CChipRecord>& chips,
                   const std::function<void(CChipRecord&)>& onNumber);
    CPgConnection::Statement TakeStatement(size_t nCount) const;
    bool AddTaken(const CPgResult& taken, std::vector<uint64_t>& numbers);
    bool TakeRest(size_t nCount, std::vector<uint64_t>& numbers);
    CPgConnection::Statement InsertStatement(const std::vector<CChipRecord>& chips,
                                             bool bFromCounter) const;
    bool WriteOutcome(const CChipRecord& chip);
    bool WriteLost(const CChipRecord& chip);
    bool KeepForLater(const CChipRecord& chip);
    static void TakeRow(const CPgResult& row, CChipRecord& record,
                        const std::function<void(const CChipRecord&)>& onRecord);

    CPgConnection m_db;
    std::string m_strStoreId; // the server's store, as its schema names it
    CStationProcess m_process;
    int64_t m_nSession = 0;
    Access m_eAccess = Access::Read;
    CNumberSource m_source;
    CPgOutbox m_outbox;
    std::vector<CPgResult> m_results; // of the last statements sent together
    std::mutex m_mutex;
};
