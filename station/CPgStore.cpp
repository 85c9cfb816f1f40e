#include "station/CPgStore.h"

#include <algorithm>
#include <random>

namespace {

constexpr int SCHEMA_VERSION = 1;
// Any fixed number, the same in every station: the lock that makes the first stations
// create the schema one after the other.
constexpr const char* SCHEMA_LOCK = "7243000417";

const char* const kSchema[] = {
    "CREATE SCHEMA korvanto",
    "CREATE TABLE korvanto.schema (version integer NOT NULL, store text NOT NULL,"
    " created timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE korvanto.chips (id bigserial PRIMARY KEY, time timestamptz NOT NULL,"
    " station text NOT NULL, port text NOT NULL, port_id text NOT NULL, image text NOT NULL,"
    " image_sha256 text NOT NULL, serial bigint, holds_serial boolean NOT NULL,"
    " board text NOT NULL, duration_ms bigint NOT NULL, status text NOT NULL,"
    " from_counter boolean NOT NULL, host text NOT NULL, pid bigint NOT NULL,"
    " session bigint NOT NULL)",
    // No number in two chips that hold it: the server itself refuses it.
    "CREATE UNIQUE INDEX chips_held_serial ON korvanto.chips (serial) WHERE holds_serial",
    "CREATE INDEX chips_time ON korvanto.chips (time)",
    "CREATE INDEX chips_running ON korvanto.chips (host) WHERE status = 'running'",
    "CREATE TABLE korvanto.chip_jobs (chip_id bigint NOT NULL REFERENCES korvanto.chips (id),"
    " seq integer NOT NULL, job text NOT NULL, outcome text NOT NULL, bytes bigint NOT NULL,"
    " PRIMARY KEY (chip_id, seq))",
    // One row: the counter's next number (NULL until a first start), and the lock of
    // every transaction that takes numbers.
    "CREATE TABLE korvanto.counter (id integer PRIMARY KEY CHECK (id = 1), next bigint)",
    "INSERT INTO korvanto.counter (id, next) VALUES (1, NULL)",
    // Numbers of the counter that a chip gave back, for the next chips.
    "CREATE TABLE korvanto.spare (serial bigint PRIMARY KEY)",
};

// A chip's outcome in one statement, so one transaction: its row, its jobs (written
// again, the same), and a counter's number it gives back. The row is the chip's by its
// number and its start, station and port: after a restore from a backup another chip may
// have the number.
const char* const kOutcome =
    "WITH chip AS (UPDATE korvanto.chips SET status = $1, duration_ms = $2, board = $3,"
    " holds_serial = $4::boolean AND serial IS NOT NULL WHERE id = $5 AND time = $9::timestamptz"
    " AND station = $10 AND port = $11 RETURNING id, serial,"
    " from_counter AND serial IS NOT NULL AND NOT holds_serial AS gives_back),"
    " jobs AS (INSERT INTO korvanto.chip_jobs (chip_id, seq, job, outcome, bytes)"
    " SELECT chip.id, j.seq - 1, j.job, j.outcome, j.bytes FROM chip,"
    " unnest($6::text[], $7::text[], $8::bigint[]) WITH ORDINALITY AS j (job, outcome, bytes, seq)"
    " ON CONFLICT (chip_id, seq) DO UPDATE SET job = excluded.job, outcome = excluded.outcome,"
    " bytes = excluded.bytes),"
    " back AS (INSERT INTO korvanto.spare (serial) SELECT serial FROM chip WHERE gives_back"
    " ON CONFLICT DO NOTHING)"
    " SELECT count(*) FROM chip";

// The lock of every transaction that takes numbers: until its commit, no other station
// takes any.
const char* const kLock = "SELECT next FROM korvanto.counter WHERE id = 1 FOR UPDATE";

// The ids of $1 new rows.
const char* const kNewIds = "SELECT nextval('korvanto.chips_id_seq') FROM generate_series(1, $1)";

// $1 numbers of this connection's list that no chip holds, in the list's order; the same
// columns as the counter's.
const char* const kTakeFromList =
    "SELECT serial, false FROM pg_temp.list l WHERE NOT EXISTS (SELECT 1 FROM korvanto.chips c"
    " WHERE c.serial = l.serial AND c.holds_serial) ORDER BY pos LIMIT $1";

// $1 numbers for the chips of a cycle in one statement, its lock on the counter's row
// already held: the given back ones first (up to $1, the smallest), the rest from the
// counter, which steps by $2 for each; each with whether a chip holds it already. The
// counter's numbers are NULL while it has no start.
const char* const kTakeFromCounter =
    "WITH spare AS (DELETE FROM korvanto.spare WHERE serial IN (SELECT serial FROM"
    " korvanto.spare ORDER BY serial LIMIT $1) RETURNING serial),"
    " rest AS (SELECT $1::bigint - count(*) AS n FROM spare),"
    " counter AS (UPDATE korvanto.counter SET next = next + $2::bigint * (SELECT n FROM rest)"
    " WHERE id = 1 RETURNING next - $2::bigint * (SELECT n FROM rest) AS first),"
    " taken AS (SELECT 0 AS part, serial FROM spare UNION ALL SELECT 1, first + $2::bigint * k"
    " FROM counter, rest, generate_series(0, rest.n - 1) AS k)"
    " SELECT serial, EXISTS (SELECT 1 FROM korvanto.chips c WHERE c.serial = taken.serial"
    " AND c.holds_serial) FROM taken ORDER BY part, serial";

// The records with their jobs, a row for each job, in the order they were written.
const char* const kRecords =
    "SELECT c.id, to_char(c.time AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'),"
    " c.station, c.port, c.port_id, c.image, c.image_sha256, c.serial, c.board,"
    " c.duration_ms, c.status, j.job, j.outcome, j.bytes FROM korvanto.chips c"
    " LEFT JOIN korvanto.chip_jobs j ON j.chip_id = c.id"
    " WHERE $1 = '' OR c.time >= ($1::timestamp AT TIME ZONE 'UTC') ORDER BY c.id, j.seq";

int64_t NewSession() {
    std::random_device random;
    return (int64_t(random()) << 31) ^ random();
}

std::string NewStoreId() {
    std::random_device random;
    static const char kHex[] = "0123456789abcdef";
    std::string strId;
    for (int i = 0; i < 32; ++i)
        strId += kHex[random() & 0xF];
    return strId;
}

std::string Number(uint64_t n) {
    return std::to_string(n);
}

// An array's literal: {1,2,3}, or {"a","b"} with \ and " escaped.
std::string Array(const std::vector<std::string>& values, bool bQuoted) {
    std::string strArray = "{";
    for (const std::string& value : values) {
        strArray += strArray.size() > 1 ? "," : "";
        if (!bQuoted) {
            strArray += value;
            continue;
        }
        strArray += '"';
        for (const char c : value)
            strArray += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        strArray += '"';
    }
    return strArray + "}";
}

// "$n::type, $n+1::type, ..." for these types ("" without a cast).
std::string Placeholders(size_t nFirst, const std::vector<const char*>& types) {
    std::string strList;
    for (size_t n = 0; n < types.size(); ++n)
        strList += std::string(n ? ", " : "") + "$" + std::to_string(nFirst + n) +
                   (*types[n] ? std::string("::") + types[n] : "");
    return strList;
}

std::string Numbers(const std::vector<uint64_t>& numbers) {
    std::vector<std::string> values;
    for (const uint64_t n : numbers)
        values.push_back(Number(n));
    return Array(values, false);
}

} // namespace

CPgStore::CPgStore(const std::string& strConnInfo, const std::string& strOutbox,
                   const CStationProcess& process)
    : m_db(strConnInfo), m_process(process), m_nSession(NewSession()), m_outbox(strOutbox) {}

bool CPgStore::DbFail() {
    return Fail(m_db.Error());
}

bool CPgStore::Transaction(const std::function<bool()>& body) {
    m_strError.clear();
    if (m_db.Transaction(body))
        return true;
    return m_strError.empty() ? DbFail() : false;
}

bool CPgStore::Open(Access eAccess) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_eAccess = eAccess;
    if (!m_db.Connect())
        return DbFail();
    if (eAccess == Access::Read)
        return CheckSchema();
    if (!CreateSchema())
        return false;
    if (!m_outbox.Open())
        return Fail(m_outbox.Error());
    return HandOver() && CloseAbandoned();
}

// The first stations to come make the schema one after the other (the lock); the later
// ones find it and check its version.
bool CPgStore::CreateSchema() {
    return Transaction([this] {
        if (!m_db.Exec("SELECT pg_advisory_xact_lock(" + std::string(SCHEMA_LOCK) + ")"))
            return false;
        const CPgResult found = m_db.Query("SELECT to_regclass('korvanto.schema') IS NOT NULL");
        if (!found.Ok())
            return false;
        if (found.Text(0, 0) == "t")
            return CheckSchema();
        for (const char* pszSql : kSchema) {
            if (!m_db.Exec(pszSql))
                return false;
        }
        return m_db.Exec("INSERT INTO korvanto.schema (version, store) VALUES ($1, $2)",
                         {std::to_string(SCHEMA_VERSION), NewStoreId()}) &&
               CheckSchema();
    });
}

// Stations of another schema would read and write the tables otherwise than this
// program: an older schema as much as a newer one is refused, nothing is changed.
bool CPgStore::CheckSchema() {
    const CPgResult version = m_db.Query("SELECT version, store FROM korvanto.schema");
    const std::string strState = version.State();
    if (!version.Ok() && strState != "42P01" && strState != "3F000")
        return DbFail();
    const std::string strServer = "Der PostgreSQL-Server „" + Where() + "“";
    if (!version.Ok() || version.Rows() != 1)
        return Fail(strServer + " enthält keine Aufzeichnungen der Station (kein Schema "
                                "„korvanto“ mit seiner Version).");
    const int64_t nVersion = version.Int(0, 0);
    if (nVersion != SCHEMA_VERSION)
        return Fail(strServer + " hat das Schema " + std::to_string(nVersion) + " eines " +
                    (nVersion < SCHEMA_VERSION ? "älteren" : "neueren") +
                    " Programms; dieses Programm kennt nur Schema " +
                    std::to_string(SCHEMA_VERSION) + ". Nichts wurde geändert.");
    m_strStoreId = version.Text(0, 1);
    return true;
}

// The outcomes kept while the server was away, oldest first, each out of the local
// file only once the server has taken it.
bool CPgStore::HandOver() {
    std::vector<CChipRecord> waiting;
    if (!m_outbox.Read(m_strStoreId, waiting))
        return Fail(m_outbox.Error());
    for (const CChipRecord& chip : waiting) {
        if (!WriteOutcome(chip))
            return false;
        if (!m_outbox.Remove(m_strStoreId, chip.nId))
            return Fail(m_outbox.Error());
    }
    return true;
}

// Chips that a process of this host left running, and that process has ended: it was
// killed or the power went. Whether such a chip was sent completely is unknown.
bool CPgStore::CloseAbandoned() {
    const CPgResult running = m_db.Query("SELECT id, pid, session FROM korvanto.chips"
                                         " WHERE status = 'running' AND host = $1",
                                         {m_process.strHost});
    if (!running.Ok())
        return DbFail();
    std::vector<std::string> ended;
    for (int nRow = 0; nRow < running.Rows(); ++nRow) {
        const int64_t nPid = running.Int(nRow, 1);
        const bool bOurs = nPid == m_process.nPid && running.Int(nRow, 2) == m_nSession;
        const bool bEnded =
            nPid == m_process.nPid || (m_process.pfnRunning && !m_process.pfnRunning(nPid));
        if (!bOurs && bEnded)
            ended.push_back(running.Text(nRow, 0));
    }
    return ended.empty() ||
           m_db.Exec("UPDATE korvanto.chips SET status = 'interrupted'"
                     " WHERE id = ANY ($1::bigint[]) AND status = 'running'",
                     {Array(ended, false)}) ||
           DbFail();
}

// A broken connection is made anew (the server may have been restarted meanwhile), with
// this run's list and the outcomes kept meanwhile handed over first.
bool CPgStore::Connected() {
    bool bAnew = false;
    if (!m_db.Reconnect(bAnew))
        return DbFail();
    if (!bAnew)
        return true;
    const std::string strStore = m_strStoreId;
    if (!CheckSchema())
        return false;
    if (m_strStoreId != strStore)
        return Fail("Der PostgreSQL-Server „" + Where() +
                    "“ führt nicht mehr die Aufzeichnungen, mit denen dieser Lauf begann.");
    if (m_eAccess == Access::Read)
        return true;
    if (m_source.eKind == CNumberSource::Kind::List && !KeepList())
        return false;
    return HandOver();
}

bool CPgStore::SetNumbers(const CNumberSource& source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = source;
    if (!Connected())
        return false;
    switch (source.eKind) {
    case CNumberSource::Kind::Counter:
        return StartCounter(source);
    case CNumberSource::Kind::List:
        for (const uint64_t nNumber : source.list) {
            if (nNumber > source.nMax)
                return Fail("die Nummernliste „" + source.strListFile + "“: die Nummer " +
                            Number(nNumber) + " passt nicht in die Form " + source.strForm +
                            " (höchstens " + Number(source.nMax) + ").");
        }
        return KeepList();
    case CNumberSource::Kind::None:
        break;
    }
    return true;
}

// A new start must lie above every number a chip holds, on every station: below it, a
// number would come twice. Numbers given back below the new start are not handed out
// any more.
bool CPgStore::StartCounter(const CNumberSource& source) {
    return Transaction([this, &source] {
        const CPgResult counter =
            m_db.Query("SELECT next FROM korvanto.counter WHERE id = 1 FOR UPDATE");
        if (!counter.Ok())
            return false;
        if (!source.start) {
            if (!counter.Null(0, 0))
                return true;
            return Fail("Der PostgreSQL-Server „" + Where() +
                        "“ hat noch keinen Zähler: --serial-start N nennt die erste Nummer.");
        }
        const CPgResult highest =
            m_db.Query("SELECT max(serial) FROM korvanto.chips WHERE holds_serial");
        if (!highest.Ok())
            return false;
        const uint64_t nStart = *source.start;
        if (!highest.Null(0, 0) && nStart <= uint64_t(highest.Int(0, 0)))
            return Fail("--serial-start " + Number(nStart) + ": auf dem PostgreSQL-Server „" +
                        Where() + "“ ist die Nummer " + highest.Text(0, 0) +
                        " schon vergeben; ein Start darunter gäbe Nummern doppelt. Der Start "
                        "muss darüber liegen, oder ohne --serial-start geht es weiter, wo der "
                        "Zähler steht.");
        return m_db.Exec("UPDATE korvanto.counter SET next = $1 WHERE id = 1", {Number(nStart)}) &&
               m_db.Exec("DELETE FROM korvanto.spare WHERE serial < $1", {Number(nStart)});
    });
}

// The list beside the server's tables, in this connection's own temporary table: which
// of its numbers are free is asked of the server in each transaction that takes some.
bool CPgStore::KeepList() {
    return Transaction([this] {
        return m_db.Exec("CREATE TEMP TABLE IF NOT EXISTS list (pos bigint PRIMARY KEY,"
                         " serial bigint NOT NULL)") &&
               m_db.Exec("DELETE FROM pg_temp.list") &&
               m_db.Exec("INSERT INTO pg_temp.list (serial, pos) SELECT s, p FROM"
                         " unnest($1::bigint[]) WITH ORDINALITY AS t (s, p)",
                         {Numbers(m_source.list)});
    });
}

// Two exchanges with the server, whatever the number of chips: the numbers are taken,
// then the rows written and committed. The counter's row stays locked in between.
bool CPgStore::BeginChips(std::vector<CChipRecord>& chips,
                          const std::function<void(CChipRecord&)>& onNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Connected())
        return false;
    std::vector<CChipRecord> taken = chips;
    m_strError.clear();
    if (OpenCycle(taken, onNumber) &&
        m_db.Pipeline({InsertStatement(taken, m_source.eKind == CNumberSource::Kind::Counter),
                       {"COMMIT", {}}},
                      &m_results)) {
        chips = taken;
        return true;
    }
    if (!m_db.Away())
        m_db.Exec("ROLLBACK");
    return m_strError.empty() ? DbFail() : false;
}

// The cycle's transaction begun, its rows' ids drawn, the counter's row locked and the
// numbers taken, sent together; then each chip's number and what depends on it.
bool CPgStore::OpenCycle(std::vector<CChipRecord>& chips,
                         const std::function<void(CChipRecord&)>& onNumber) {
    const bool bNumbers = m_source.eKind != CNumberSource::Kind::None;
    std::vector<CPgConnection::Statement> statements = {{"BEGIN", {}},
                                                        {kNewIds, {Number(chips.size())}}};
    if (bNumbers)
        statements.insert(statements.end(), {{kLock, {}}, TakeStatement(chips.size())});
    std::vector<uint64_t> numbers;
    if (!m_db.Pipeline(statements, &m_results) ||
        (bNumbers && !(AddTaken(m_results[3], numbers) && TakeRest(chips.size(), numbers))))
        return false;
    for (size_t n = 0; n < chips.size(); ++n) {
        CChipRecord& chip = chips[n];
        chip.nId = m_results[1].Int(int(n), 0);
        chip.serial.reset();
        if (bNumbers)
            chip.serial = numbers[n];
        if (onNumber)
            onNumber(chip);
        chip.strStatus = CChipRecord::RUNNING;
    }
    return true;
}

// Takes the number in a transaction that is rolled back: nothing changes. With the server
// away the next number is not known: none, and BeginChips will say why.
bool CPgStore::PeekNumber(std::optional<uint64_t>& next) {
    std::lock_guard<std::mutex> lock(m_mutex);
    next.reset();
    if (m_source.eKind == CNumberSource::Kind::None)
        return true;
    const std::string strError = m_strError;
    std::vector<uint64_t> numbers;
    const bool bTaken =
        Connected() && m_db.Exec("BEGIN") && m_db.Exec(kLock) && TakeRest(1, numbers);
    m_db.Exec("ROLLBACK");
    m_strError = strError;
    if (bTaken)
        next = numbers.front();
    return true;
}

// The statement that takes nCount numbers from the run's source, the counter's row locked.
CPgConnection::Statement CPgStore::TakeStatement(size_t nCount) const {
    if (m_source.eKind == CNumberSource::Kind::List)
        return {kTakeFromList, {Number(nCount)}};
    return {kTakeFromCounter, {Number(nCount), Number(m_source.nStep)}};
}

// The numbers taken that no chip holds; the counter has none while it has no start.
bool CPgStore::AddTaken(const CPgResult& taken, std::vector<uint64_t>& numbers) {
    for (int nRow = 0; nRow < taken.Rows(); ++nRow) {
        if (taken.Null(nRow, 0))
            return Fail("Der PostgreSQL-Server „" + Where() +
                        "“ hat noch keinen Zähler: --serial-start N nennt die erste Nummer.");
        if (taken.Text(nRow, 1) != "t")
            numbers.push_back(uint64_t(taken.Int(nRow, 0)));
    }
    return true;
}

// The numbers still missing: the counter steps on past those a chip holds already (from
// a list, or a start set by hand); a list that has too few left is used up. Each number
// must fit the form.
bool CPgStore::TakeRest(size_t nCount, std::vector<uint64_t>& numbers) {
    const bool bList = m_source.eKind == CNumberSource::Kind::List;
    if (bList && numbers.empty()) {
        const CPgResult taken = m_db.Query(TakeStatement(nCount));
        if (!taken.Ok() || !AddTaken(taken, numbers))
            return false;
    }
    if (bList && numbers.size() < nCount)
        return Fail("Die Nummernliste „" + m_source.strListFile +
                    "“ ist aufgebraucht: jede ihrer Nummern ist schon vergeben.");
    while (numbers.size() < nCount) {
        const CPgResult taken = m_db.Query(TakeStatement(nCount - numbers.size()));
        if (!taken.Ok() || !AddTaken(taken, numbers))
            return false;
    }
    for (const uint64_t nNumber : numbers) {
        if (!bList && nNumber > m_source.nMax)
            return Fail("Die nächste Nummer des PostgreSQL-Servers „" + Where() + "“, " +
                        Number(nNumber) + ", passt nicht in die Form " + m_source.strForm +
                        " (höchstens " + Number(m_source.nMax) + ").");
    }
    return true;
}

// All rows in one statement, each with the id drawn for it.
CPgConnection::Statement CPgStore::InsertStatement(const std::vector<CChipRecord>& chips,
                                                   bool bFromCounter) const {
    std::string strRows;
    CPgConnection::Params params;
    for (size_t n = 0; n < chips.size(); ++n) {
        const CChipRecord& chip = chips[n];
        const bool bCounter = chip.serial && bFromCounter;
        const size_t nFirst = params.size() + 1;
        strRows += std::string(n ? ", " : "") + "(" +
                   Placeholders(nFirst, {"bigint", "timestamptz", "", "", "", "", "", "bigint",
                                         "boolean", ""}) +
                   ", 0, 'running', " +
                   Placeholders(nFirst + 10, {"boolean", "", "bigint", "bigint"}) + ")";
        params.insert(
            params.end(),
            {std::to_string(chip.nId), chip.strTime, chip.strStation, chip.strPort, chip.strPortId,
             chip.strImage, chip.strImageSha256,
             chip.serial ? std::optional<std::string>(Number(*chip.serial)) : std::nullopt,
             chip.serial ? "true" : "false", chip.strBoard, bCounter ? "true" : "false",
             m_process.strHost, std::to_string(m_process.nPid), std::to_string(m_nSession)});
    }
    return {"INSERT INTO korvanto.chips (id, time, station, port, port_id, image, image_sha256,"
            " serial, holds_serial, board, duration_ms, status, from_counter, host, pid, session)"
            " VALUES " +
                strRows,
            params};
}

bool CPgStore::FinishChip(const CChipRecord& chip) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strError.clear();
    if (Connected() && WriteOutcome(chip))
        return true;
    return m_db.Away() && KeepForLater(chip);
}

// A chip that was not sent completely gives its number back: a counter's number to the
// spare ones, a list's number is free in the list again.
bool CPgStore::WriteOutcome(const CChipRecord& chip) {
    std::vector<std::string> names, outcomes, bytes;
    for (const CChipJob& job : chip.jobs) {
        names.push_back(job.strName);
        outcomes.push_back(job.strOutcome);
        bytes.push_back(Number(job.nBytes));
    }
    const CPgResult written =
        m_db.Query(kOutcome, {chip.strStatus, std::to_string(chip.nDurationMs), chip.strBoard,
                              chip.strStatus == CChipRecord::SENT ? "true" : "false",
                              std::to_string(chip.nId), Array(names, true), Array(outcomes, true),
                              Array(bytes, false), chip.strTime, chip.strStation, chip.strPort});
    if (!written.Ok())
        return DbFail();
    return written.Int(0, 0) == 1 || WriteLost(chip);
}

// A kept outcome whose row the server no longer has (a database restored from a backup):
// the whole record, as a row of its own. Its number, if another chip holds it by now, is
// refused by the server; the record then stays in the local file.
bool CPgStore::WriteLost(const CChipRecord& chip) {
    std::vector<CChipRecord> rows = {chip};
    const bool bWritten = Transaction([this, &rows] {
        const CPgResult id = m_db.Query(kNewIds, {"1"});
        if (!id.Ok())
            return false;
        rows[0].nId = id.Int(0, 0);
        return m_db.Query(InsertStatement(rows, false)).Ok() && WriteOutcome(rows[0]);
    });
    return bWritten ||
           Fail("Der PostgreSQL-Server „" + Where() + "“ nimmt die Aufzeichnung des Chips an " +
                chip.strPort + " von " + chip.strTime + " nicht an; sie bleibt in „" +
                m_outbox.Path() + "“. " + Error());
}

// The record waits in the local file; Error() keeps why.
bool CPgStore::KeepForLater(const CChipRecord& chip) {
    if (!m_outbox.Keep(m_strStoreId, chip))
        return Fail(Error() + " " + m_outbox.Error());
    return true;
}

bool CPgStore::ReadRecords(const std::string& strSince,
                           const std::function<void(const CChipRecord&)>& onRecord) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Connected())
        return false;
    CChipRecord record;
    if (!m_db.Stream(kRecords, {strSince},
                     [&](const CPgResult& row) { TakeRow(row, record, onRecord); }))
        return DbFail();
    if (record.nId != 0)
        onRecord(record);
    return true;
}

// One row of the records' query: a record's columns and one of its jobs. A row of
// another chip hands the record so far on.
void CPgStore::TakeRow(const CPgResult& row, CChipRecord& record,
                       const std::function<void(const CChipRecord&)>& onRecord) {
    if (row.Int(0, 0) != record.nId) {
        if (record.nId != 0)
            onRecord(record);
        record = CChipRecord();
        record.nId = row.Int(0, 0);
        record.strTime = row.Text(0, 1);
        record.strStation = row.Text(0, 2);
        record.strPort = row.Text(0, 3);
        record.strPortId = row.Text(0, 4);
        record.strImage = row.Text(0, 5);
        record.strImageSha256 = row.Text(0, 6);
        if (!row.Null(0, 7))
            record.serial = uint64_t(row.Int(0, 7));
        record.strBoard = row.Text(0, 8);
        record.nDurationMs = row.Int(0, 9);
        record.strStatus = row.Text(0, 10);
    }
    if (!row.Null(0, 11))
        record.jobs.push_back({row.Text(0, 11), row.Text(0, 12), uint64_t(row.Int(0, 13))});
}
