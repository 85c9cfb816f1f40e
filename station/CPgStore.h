// The station's store on a PostgreSQL server that several stations share (CStationStore),
// through libpq. Every transaction that takes a number or gives one back first locks the
// counter's row (SELECT ... FOR UPDATE): the stations' number transactions then run one
// after the other, without the retries that serialisable transactions would need under
// load; the lock lasts a few milliseconds and goes with a connection that breaks. A
// unique index on the numbers that chips hold refuses a number twice in any case.
//
// The server away: a chip's outcome that cannot reach it is kept in the station's local
// SQLite file (CPgOutbox) and handed over when the server answers again, before anything
// else; the handing over writes what the outcome says, so twice is the same as once. No
// number is taken while the server is away: BeginChips fails and Away() says why.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "station/CPgOutbox.h"
#include "station/CStationStore.h"

typedef struct pg_conn PGconn;

class CPgStore : public CStationStore {
public:
    // strConnInfo: a libpq connection string (postgresql://... or keyword=value); the
    // password from the usual places (~/.pgpass, PGPASSFILE, PGPASSWORD). strOutbox: the
    // station's local SQLite file for the outcomes the server does not take at once.
    CPgStore(const std::string& strConnInfo, const std::string& strOutbox,
             const CStationProcess& process);
    ~CPgStore() override;

    bool Open(Access eAccess);

    const std::string& Where() const override { return m_strWhere; }
    bool SetNumbers(const CNumberSource& source) override;
    bool BeginChips(std::vector<CChipRecord>& chips,
                    const std::function<void(CChipRecord&)>& onNumber) override;
    bool FinishChip(const CChipRecord& chip) override;
    bool ReadRecords(const std::string& strSince,
                     const std::function<void(const CChipRecord&)>& onRecord) override;

    // Whether the last failure was the server not answering: it may answer again.
    bool Away() const { return m_bAway; }
    // How many chips' outcomes wait in the local file for the server.
    size_t Waiting() const { return m_outbox.Count(m_strStoreId); }

    // Whether a connection string holds a password (refused on the command line, where
    // every user of the machine can read it).
    static bool HoldsPassword(const std::string& strConnInfo);

private:
    class CResult;

    bool Connect();
    bool Reconnect();
    bool ConnectFail();
    std::string ConnectCause();
    bool ServerFail(const std::string& strWhat);
    bool Exec(const std::string& strSql, const std::vector<std::string>& params = {});
    bool Transaction(const std::function<bool()>& body);
    bool CreateSchema();
    bool CheckSchema();
    bool HandOver();
    bool CloseAbandoned();
    bool StartCounter(const CNumberSource& source);
    bool KeepList();
    bool TakeNumber(uint64_t& nNumber);
    bool TakeFromCounter(uint64_t& nNumber);
    bool TakeSpare(uint64_t& nNumber, bool& bTaken);
    bool TakeFromList(uint64_t& nNumber);
    bool Held(uint64_t nNumber, bool& bHeld);
    bool InsertChip(CChipRecord& chip);
    bool WriteOutcome(const CChipRecord& chip);
    bool KeepForLater(const CChipRecord& chip);
    static void TakeRow(const CResult& row, CChipRecord& record,
                        const std::function<void(const CChipRecord&)>& onRecord);

    std::string m_strConnInfo;
    std::string m_strWhere;   // "host:port/database", for the messages
    std::string m_strStoreId; // the server's store, as its schema names it
    CStationProcess m_process;
    int64_t m_nSession = 0;
    Access m_eAccess = Access::Read;
    CNumberSource m_source;
    PGconn* m_conn = nullptr;
    bool m_bAway = false;
    CPgOutbox m_outbox;
    std::mutex m_mutex;
};
