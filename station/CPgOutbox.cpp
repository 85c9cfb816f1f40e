/*
 * Keeps chip records in one SQLite table, keyed by store and chip id, with a running "kept" number
 * that gives their order. Open makes the folder and the file with full sync and the table, and it
 * sets the handle every other method uses, so it comes first. Keep writes or replaces a record,
 * Read returns a store's records oldest first, and Remove and Count work per store. The jobs are
 * stored as one text field that JobsText writes and JobsFromText reads back.
 */
#include "station/CPgOutbox.h"

#include <filesystem>
#include <sqlite3.h>
#include <sstream>

#include "station/CSqliteStatement.h"

namespace {

// The key (store, chip) makes a second Keep of one chip replace its row. Only serial may be NULL,
// for a chip without a number.
const char* const kTable =
    "CREATE TABLE IF NOT EXISTS server_outbox (store TEXT NOT NULL, chip INTEGER NOT NULL,"
    " kept INTEGER NOT NULL, time TEXT NOT NULL, station TEXT NOT NULL, port TEXT NOT NULL,"
    " port_id TEXT NOT NULL, image TEXT NOT NULL, image_sha256 TEXT NOT NULL, serial INTEGER,"
    " board TEXT NOT NULL, jobs TEXT NOT NULL, duration_ms INTEGER NOT NULL,"
    " status TEXT NOT NULL, PRIMARY KEY (store, chip))";

// The jobs as "name:outcome:bytes;..." (names and outcomes are words of the program).
std::string JobsText(const std::vector<CChipJob>& jobs) {
    // For example, erase/sent/0 and write/sent/4096 give "erase:sent:0;write:sent:4096".
    std::string strText;
    for (const CChipJob& job : jobs)
        strText += (strText.empty() ? "" : ";") + job.strName + ":" + job.strOutcome + ":" +
                   std::to_string(job.nBytes);
    return strText;
}

// Splits at ';', then at the first and last ':', and drops a piece without two colons. The "0"
// prefix makes an empty byte count read as 0, so "erase:sent:" gives 0.
std::vector<CChipJob> JobsFromText(const std::string& strText) {
    std::vector<CChipJob> jobs;
    std::istringstream in(strText);
    std::string strJob;
    while (std::getline(in, strJob, ';')) {
        const size_t nFirst = strJob.find(':');
        const size_t nSecond = strJob.rfind(':');
        if (nFirst == std::string::npos || nSecond == nFirst)
            continue;
        jobs.push_back({strJob.substr(0, nFirst), strJob.substr(nFirst + 1, nSecond - nFirst - 1),
                        std::stoull("0" + strJob.substr(nSecond + 1))});
    }
    return jobs;
}

} // namespace

CPgOutbox::CPgOutbox(const std::string& strPath) : m_strPath(strPath) {}

CPgOutbox::~CPgOutbox() {
    sqlite3_close(m_db);
}

// Always false, so callers can end with "return step || Fail(...)". Without a handle the SQLite
// text is empty.
bool CPgOutbox::Fail(const char* pszWhat) {
    const char* pszText = m_db ? sqlite3_errmsg(m_db) : "";
    m_strError = "Die lokale Datei der Station „" + m_strPath + "“ " + pszWhat +
                 " (SQLite: " + pszText + ").";
    return false;
}

bool CPgOutbox::Open() {
    std::error_code error;
    // The error_code overload throws nothing, so a folder that cannot be made shows up as the open
    // failure below.
    const std::filesystem::path folder = std::filesystem::path(m_strPath).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (sqlite3_open_v2(m_strPath.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        return Fail("lässt sich nicht öffnen oder anlegen");
    // A file locked by another connection is waited on for up to 5000 ms before a statement fails.
    sqlite3_busy_timeout(m_db, 5000);
    // Each write on the disk before it returns: a chip's record outlives a power cut.
    if (sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, kTable, nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail("lässt sich nicht beschreiben");
    return true;
}

bool CPgOutbox::Keep(const std::string& strStore, const CChipRecord& chip) {
    // kept is one above the highest in the whole table, or 1 in an empty one. The subquery still
    // sees a row being replaced, so a chip kept again gets a higher kept and moves to the end of
    // Read's order.
    CSqliteStatement insert(m_db,
                            "INSERT OR REPLACE INTO server_outbox (store, chip, kept, time,"
                            " station, port, port_id, image, image_sha256, serial, board, jobs,"
                            " duration_ms, status) VALUES (?, ?, (SELECT coalesce(max(kept), 0)"
                            " + 1 FROM server_outbox), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, strStore).Bind(2, chip.nId).Bind(3, chip.strTime).Bind(4, chip.strStation);
    insert.Bind(5, chip.strPort).Bind(6, chip.strPortId).Bind(7, chip.strImage);
    insert.Bind(8, chip.strImageSha256);
    if (chip.serial)
        insert.Bind(9, int64_t(*chip.serial));
    else
        insert.BindNull(9);
    insert.Bind(10, chip.strBoard).Bind(11, JobsText(chip.jobs)).Bind(12, chip.nDurationMs);
    insert.Bind(13, chip.strStatus);
    return insert.Done() || Fail("lässt sich nicht beschreiben");
}

bool CPgOutbox::Read(const std::string& strStore, std::vector<CChipRecord>& records) {
    CSqliteStatement select(m_db, "SELECT chip, time, station, port, port_id, image,"
                                  " image_sha256, serial, board, duration_ms, status, jobs"
                                  " FROM server_outbox WHERE store = ? ORDER BY kept");
    select.Bind(1, strStore);
    int nStep = 0;
    while ((nStep = select.Step()) == SQLITE_ROW) {
        records.push_back(select.Record());
        records.back().jobs = JobsFromText(select.Text(11));
    }
    // Any step result but SQLITE_DONE is a failure, and the records read before it stay appended.
    return nStep == SQLITE_DONE || Fail("lässt sich nicht lesen");
}

bool CPgOutbox::Remove(const std::string& strStore, int64_t nChip) {
    CSqliteStatement remove(m_db, "DELETE FROM server_outbox WHERE store = ? AND chip = ?");
    return remove.Bind(1, strStore).Bind(2, nChip).Done() || Fail("lässt sich nicht beschreiben");
}

size_t CPgOutbox::Count(const std::string& strStore) const {
    CSqliteStatement count(m_db, "SELECT count(*) FROM server_outbox WHERE store = ?");
    count.Bind(1, strStore);
    // A failed query counts as 0 and leaves no reason in Error().
    return count.Step() == SQLITE_ROW ? size_t(count.Int(0)) : 0;
}
