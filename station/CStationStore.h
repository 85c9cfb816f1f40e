// The station's store: its serial numbers and the record of every chip. One interface
// for every kind of store; each keeps these promises:
//   - A chip's record and the step of its number are written in one transaction, and
//     durable before the call returns: first as "running", which holds the number, then
//     with the chip's outcome.
//   - Two processes on one store never take the same number: numbers are taken in
//     transactions that no other process interleaves, and the store refuses a number
//     that a chip holds already.
//   - A chip sent completely keeps its number; a chip that failed or was stopped gives
//     it back, and the next chip takes it. A chip left "running" by a process that
//     ended without a word keeps its number ("interrupted"): whether it was sent
//     completely cannot be known, and a number must never reach two such chips.
//   - Every failure leaves the store as it was before the call, with a German reason
//     that names the store and the cause in Error().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/CChipRecord.h"
#include "station/CNumberSource.h"

// The process that runs the station: its chips left "running" are its own while it
// runs. pfnRunning tells whether a process of this host still runs.
struct CStationProcess {
    std::string strHost;
    int64_t nPid = 0;
    bool (*pfnRunning)(int64_t nPid) = nullptr;
};

class CStationStore {
public:
    enum class Access { Read, Write };

    virtual ~CStationStore() = default;

    // The store's file or server, as the messages name it.
    virtual const std::string& Where() const = 0;

    // This run's numbers, checked against the store: a new counter start must lie above
    // every number used; a counter without a start must have one from an earlier run;
    // every number of a list must fit the form.
    virtual bool SetNumbers(const CNumberSource& source) = 0;
    // One transaction for the chips of one cycle: each takes its number (without a
    // source none), onNumber completes the record with what depends on the number (the
    // image's hash), and it is written as "running"; nId and serial are filled in.
    // Refused as a whole, nothing written, when a number is missing or does not fit.
    virtual bool BeginChips(std::vector<CChipRecord>& chips,
                            const std::function<void(CChipRecord&)>& onNumber) = 0;
    // The number the next chip would take now (another process may take it first); none
    // without a source, or when none is left.
    virtual bool PeekNumber(std::optional<uint64_t>& next) = 0;
    // The chip's outcome, jobs, duration and board, in one transaction.
    virtual bool FinishChip(const CChipRecord& chip) = 0;
    // The records of chips that started at or after strSince (SinceKey; empty: all), in
    // the order they were written.
    virtual bool ReadRecords(const std::string& strSince,
                             const std::function<void(const CChipRecord&)>& onRecord) = 0;

    const std::string& Error() const { return m_strError; }

    // A store on a server that did not answer: its last failure may pass (the server may
    // answer again); a file's store never is away.
    virtual bool Away() const { return false; }
    // Chips' outcomes that a server did not take when they ended, kept in the station's
    // local file until it answers; Error() says why they wait.
    virtual size_t Waiting() const { return 0; }

protected:
    bool Fail(const std::string& strError) {
        m_strError = strError;
        return false;
    }

    std::string m_strError;
};

// Opens the store at strWhere (a file) with its schema, made where it is missing. For
// writing, chips left "running" by processes of this host that have ended are marked
// "interrupted" first. nullptr with the German reason in strError.
std::unique_ptr<CStationStore> OpenStationStore(const std::string& strWhere,
                                                CStationStore::Access eAccess,
                                                const CStationProcess& process,
                                                std::string& strError);
// The same, where strWhere may also name a PostgreSQL server by a connection string
// (postgresql://..., postgres://..., or keyword=value pairs such as "host=db dbname=werk");
// strLocalFile is the station's local SQLite file, where a server's store keeps the
// outcomes that the server does not take at once.
std::unique_ptr<CStationStore> OpenStationStore(const std::string& strWhere,
                                                const std::string& strLocalFile,
                                                CStationStore::Access eAccess,
                                                const CStationProcess& process,
                                                std::string& strError);
