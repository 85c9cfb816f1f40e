#include "station/CPgStore.h"

#include <libpq-fe.h>
#include <optional>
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

// A chip's time as the records show it: UTC, ISO 8601 with milliseconds.
const char* const kTimeText =
    "to_char(time AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";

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

// libpq's and the server's text on one line: their line ends and indents, and the
// double blanks after "FATAL:", as single blanks.
std::string OneLine(const std::string& strText) {
    std::string strLine;
    for (const char c : strText) {
        const bool bBlank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!bBlank)
            strLine += c;
        else if (!strLine.empty() && strLine.back() != ' ')
            strLine += ' ';
    }
    while (!strLine.empty() && strLine.back() == ' ')
        strLine.pop_back();
    return strLine;
}

std::string Number(uint64_t n) {
    return std::to_string(n);
}

} // namespace

using Params = std::vector<std::optional<std::string>>;

// A statement's result, cleared with its object; the statement runs with its parameters
// as text (NULL where a parameter is empty).
class CPgStore::CResult {
public:
    CResult(PGconn* conn, const std::string& strSql, const Params& params = {}) {
        std::vector<const char*> values;
        for (const auto& param : params)
            values.push_back(param ? param->c_str() : nullptr);
        m_res = PQexecParams(conn, strSql.c_str(), static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr, 0);
    }
    ~CResult() { PQclear(m_res); }
    explicit CResult(PGresult* res) : m_res(res) {}
    CResult(const CResult&) = delete;
    CResult& operator=(const CResult&) = delete;

    bool Ok() const {
        const ExecStatusType status = PQresultStatus(m_res);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int Rows() const { return PQntuples(m_res); }
    bool Null(int nRow, int nCol) const { return PQgetisnull(m_res, nRow, nCol) != 0; }
    int64_t Int(int nRow, int nCol) const { return std::stoll("0" + Text(nRow, nCol)); }
    std::string Text(int nRow, int nCol) const { return PQgetvalue(m_res, nRow, nCol); }
    // The condition's SQLSTATE ("42P01"); empty without one.
    std::string State() const {
        const char* pszState = PQresultErrorField(m_res, PG_DIAG_SQLSTATE);
        return pszState ? pszState : "";
    }
    std::string Message() const { return PQresultErrorMessage(m_res); }

private:
    PGresult* m_res = nullptr;
};

CPgStore::CPgStore(const std::string& strConnInfo, const std::string& strOutbox,
                   const CStationProcess& process)
    : m_strConnInfo(strConnInfo), m_strWhere(strConnInfo), m_process(process),
      m_nSession(NewSession()), m_outbox(strOutbox) {}

CPgStore::~CPgStore() {
    PQfinish(m_conn);
}

bool CPgStore::HoldsPassword(const std::string& strConnInfo) {
    PQconninfoOption* options = PQconninfoParse(strConnInfo.c_str(), nullptr);
    bool bHolds = false;
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        if (std::string(option->keyword) == "password" && option->val && *option->val)
            bHolds = true;
    }
    PQconninfoFree(options);
    return bHolds;
}

// The caller's values come after ours and win: a connection string of its own may set
// every one of them. A connection that stops answering is given up after 10 s instead
// of the system's many minutes.
bool CPgStore::Connect() {
    const char* const keywords[] = {"connect_timeout", "tcp_user_timeout", "application_name",
                                    "dbname", nullptr};
    const char* const values[] = {"10", "10000", "korvanto-cli", m_strConnInfo.c_str(), nullptr};
    PQfinish(m_conn);
    m_conn = PQconnectdbParams(keywords, values, 1);
    const std::string strHost = PQhost(m_conn) ? PQhost(m_conn) : "";
    const std::string strDb = PQdb(m_conn) ? PQdb(m_conn) : "";
    m_strWhere = strHost + ":" + (PQport(m_conn) ? PQport(m_conn) : "") + "/" + strDb;
    if (PQstatus(m_conn) != CONNECTION_OK)
        return ConnectFail();
    // The server's notices and libpq's own reports go nowhere: what matters comes with
    // the failures, in German.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    m_bAway = false;
    return true;
}

// The cause in German, then libpq's own text (itself German in a German locale).
bool CPgStore::ConnectFail() {
    return Fail("Der PostgreSQL-Server „" + m_strWhere + "“ " + ConnectCause() +
                " (PostgreSQL: " + OneLine(PQerrorMessage(m_conn)) + ").");
}

// Whether the server was reached at all (PQping) tells an unreachable server from one
// that refused; the server's own text says what it refused.
std::string CPgStore::ConnectCause() {
    const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"10", m_strConnInfo.c_str(), nullptr};
    const PGPing ping = PQpingParams(keywords, values, 1);
    m_bAway = ping == PQPING_NO_RESPONSE || ping == PQPING_REJECT;
    if (ping == PQPING_NO_RESPONSE)
        return "ist nicht erreichbar";
    if (ping == PQPING_REJECT)
        return "nimmt gerade keine Verbindungen an";
    if (PQconnectionNeedsPassword(m_conn))
        return "verlangt ein Passwort, und keines ist hinterlegt (~/.pgpass, PGPASSFILE oder "
               "PGPASSWORD)";
    if (PQconnectionUsedPassword(m_conn))
        return "hat die Anmeldung abgelehnt";
    return "hat die Verbindung abgelehnt";
}

// A statement that failed: a connection that broke means the server is away (it may
// answer again), anything else is the server's refusal.
bool CPgStore::ServerFail(const std::string& strText) {
    m_bAway = PQstatus(m_conn) != CONNECTION_OK;
    const std::string strServer = "Der PostgreSQL-Server „" + m_strWhere + "“ ";
    return Fail(strServer + (m_bAway ? "antwortet nicht mehr" : "hat abgelehnt") +
                " (PostgreSQL: " + OneLine(strText) + ").");
}

bool CPgStore::Exec(const std::string& strSql, const std::vector<std::string>& params) {
    CResult result(m_conn, strSql, Params(params.begin(), params.end()));
    return result.Ok() || ServerFail(result.Message());
}

bool CPgStore::Transaction(const std::function<bool()>& body) {
    m_strError.clear();
    if (!Exec("BEGIN"))
        return false;
    if (!body()) {
        if (m_strError.empty())
            ServerFail(PQerrorMessage(m_conn));
        if (!m_bAway)
            Exec("ROLLBACK");
        return false;
    }
    return Exec("COMMIT");
}

bool CPgStore::Open(Access eAccess) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_eAccess = eAccess;
    if (!Connect())
        return false;
    if (eAccess == Access::Read)
        return CheckSchema();
    if (!m_outbox.Open())
        return Fail(m_outbox.Error());
    return CreateSchema() && HandOver() && CloseAbandoned();
}

// The first stations to come make the schema one after the other (the lock); the later
// ones find it and check its version.
bool CPgStore::CreateSchema() {
    return Transaction([this] {
        if (!Exec("SELECT pg_advisory_xact_lock(" + std::string(SCHEMA_LOCK) + ")"))
            return false;
        CResult found(m_conn, "SELECT to_regclass('korvanto.schema') IS NOT NULL");
        if (!found.Ok() || found.Rows() != 1)
            return ServerFail(found.Message());
        if (found.Text(0, 0) == "t")
            return CheckSchema();
        for (const char* pszSql : kSchema) {
            if (!Exec(pszSql))
                return false;
        }
        return Exec("INSERT INTO korvanto.schema (version, store) VALUES ($1, $2)",
                    {std::to_string(SCHEMA_VERSION), NewStoreId()}) &&
               CheckSchema();
    });
}

// Stations of another schema would read and write the tables otherwise than this
// program: an older schema as much as a newer one is refused, nothing is changed.
bool CPgStore::CheckSchema() {
    CResult version(m_conn, "SELECT version, store FROM korvanto.schema");
    const std::string strState = version.State();
    if (!version.Ok() && strState != "42P01" && strState != "3F000")
        return ServerFail(version.Message());
    const std::string strServer = "Der PostgreSQL-Server „" + m_strWhere + "“";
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

// The outcomes kept while the server was away, oldest first, each in its own
// transaction and out of the local file only once the server has taken it.
bool CPgStore::HandOver() {
    std::vector<CChipRecord> waiting;
    if (!m_outbox.Read(m_strStoreId, waiting))
        return Fail(m_outbox.Error());
    for (const CChipRecord& chip : waiting) {
        if (!Transaction([this, &chip] { return WriteOutcome(chip); }))
            return false;
        if (!m_outbox.Remove(m_strStoreId, chip.nId))
            return Fail(m_outbox.Error());
    }
    return true;
}

// Chips that a process of this host left running, and that process has ended: it was
// killed or the power went. Whether such a chip was sent completely is unknown.
bool CPgStore::CloseAbandoned() {
    return Transaction([this] {
        CResult running(m_conn,
                        "SELECT id, pid, session FROM korvanto.chips"
                        " WHERE status = 'running' AND host = $1",
                        {m_process.strHost});
        if (!running.Ok())
            return ServerFail(running.Message());
        std::string strEnded;
        for (int nRow = 0; nRow < running.Rows(); ++nRow) {
            const int64_t nPid = running.Int(nRow, 1);
            const bool bOurs = nPid == m_process.nPid && running.Int(nRow, 2) == m_nSession;
            const bool bEnded =
                nPid == m_process.nPid || (m_process.pfnRunning && !m_process.pfnRunning(nPid));
            if (!bOurs && bEnded)
                strEnded += (strEnded.empty() ? "" : ",") + running.Text(nRow, 0);
        }
        return strEnded.empty() ||
               Exec("UPDATE korvanto.chips SET status = 'interrupted' WHERE id = ANY ($1)",
                    {"{" + strEnded + "}"});
    });
}

// A broken connection is made anew (the server may have been restarted meanwhile), with
// this run's list and the outcomes kept meanwhile handed over first.
bool CPgStore::Reconnect() {
    PQconsumeInput(m_conn);
    if (PQstatus(m_conn) == CONNECTION_OK)
        return true;
    const std::string strStore = m_strStoreId;
    if (!Connect() || !CheckSchema())
        return false;
    if (m_strStoreId != strStore)
        return Fail("Der PostgreSQL-Server „" + m_strWhere +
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
    if (!Reconnect())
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
        CResult counter(m_conn, "SELECT next FROM korvanto.counter WHERE id = 1 FOR UPDATE");
        if (!counter.Ok() || counter.Rows() != 1)
            return ServerFail(counter.Message());
        if (!source.start) {
            if (!counter.Null(0, 0))
                return true;
            return Fail("Der PostgreSQL-Server „" + m_strWhere +
                        "“ hat noch keinen Zähler: --serial-start N nennt die erste Nummer.");
        }
        CResult highest(m_conn, "SELECT max(serial) FROM korvanto.chips WHERE holds_serial");
        if (!highest.Ok())
            return ServerFail(highest.Message());
        const uint64_t nStart = *source.start;
        if (!highest.Null(0, 0) && nStart <= uint64_t(highest.Int(0, 0)))
            return Fail("--serial-start " + Number(nStart) + ": auf dem PostgreSQL-Server „" +
                        m_strWhere + "“ ist die Nummer " + highest.Text(0, 0) +
                        " schon vergeben; ein Start darunter gäbe Nummern doppelt. Der Start "
                        "muss darüber liegen, oder ohne --serial-start geht es weiter, wo der "
                        "Zähler steht.");
        return Exec("UPDATE korvanto.counter SET next = $1 WHERE id = 1", {Number(nStart)}) &&
               Exec("DELETE FROM korvanto.spare WHERE serial < $1", {Number(nStart)});
    });
}

// The list beside the server's tables, in this connection's own temporary table: which
// of its numbers are free is asked of the server in each transaction that takes one.
bool CPgStore::KeepList() {
    std::string strArray;
    for (const uint64_t nNumber : m_source.list)
        strArray += (strArray.empty() ? "{" : ",") + Number(nNumber);
    return Transaction([this, &strArray] {
        return Exec("CREATE TEMP TABLE IF NOT EXISTS list (pos bigint PRIMARY KEY,"
                    " serial bigint NOT NULL)") &&
               Exec("DELETE FROM pg_temp.list") &&
               Exec("INSERT INTO pg_temp.list (serial, pos) SELECT s, p FROM unnest($1::bigint[])"
                    " WITH ORDINALITY AS t (s, p)",
                    {strArray + "}"});
    });
}

bool CPgStore::BeginChips(std::vector<CChipRecord>& chips,
                          const std::function<void(CChipRecord&)>& onNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Reconnect())
        return false;
    std::vector<CChipRecord> taken = chips;
    const bool bOk = Transaction([this, &taken, &onNumber] {
        if (m_source.eKind != CNumberSource::Kind::None &&
            !Exec("SELECT next FROM korvanto.counter WHERE id = 1 FOR UPDATE"))
            return false;
        for (CChipRecord& chip : taken) {
            chip.serial.reset();
            if (m_source.eKind != CNumberSource::Kind::None) {
                uint64_t nNumber = 0;
                if (!TakeNumber(nNumber))
                    return false;
                chip.serial = nNumber;
            }
            if (onNumber)
                onNumber(chip);
            chip.strStatus = CChipRecord::RUNNING;
            if (!InsertChip(chip))
                return false;
        }
        return true;
    });
    if (bOk)
        chips = taken;
    return bOk;
}

bool CPgStore::TakeNumber(uint64_t& nNumber) {
    if (m_source.eKind == CNumberSource::Kind::List)
        return TakeFromList(nNumber);
    if (!TakeFromCounter(nNumber))
        return false;
    if (nNumber > m_source.nMax)
        return Fail("Die nächste Nummer des PostgreSQL-Servers „" + m_strWhere + "“, " +
                    Number(nNumber) + ", passt nicht in die Form " + m_source.strForm +
                    " (höchstens " + Number(m_source.nMax) + ").");
    return true;
}

// A number given back comes first; the counter's numbers that a chip holds already (from
// a list, or a start set by hand) are passed over.
bool CPgStore::TakeFromCounter(uint64_t& nNumber) {
    for (;;) {
        bool bTaken = false;
        if (!TakeSpare(nNumber, bTaken))
            return false;
        if (!bTaken) {
            CResult next(m_conn,
                         "UPDATE korvanto.counter SET next = next + $1 WHERE id = 1"
                         " RETURNING next - $1",
                         {Number(m_source.nStep)});
            if (!next.Ok() || next.Rows() != 1)
                return ServerFail(next.Message());
            if (next.Null(0, 0))
                return Fail("Der PostgreSQL-Server „" + m_strWhere +
                            "“ hat noch keinen Zähler: --serial-start N nennt die erste Nummer.");
            nNumber = uint64_t(next.Int(0, 0));
        }
        bool bHeld = false;
        if (!Held(nNumber, bHeld))
            return false;
        if (!bHeld)
            return true;
    }
}

bool CPgStore::TakeSpare(uint64_t& nNumber, bool& bTaken) {
    CResult spare(m_conn, "DELETE FROM korvanto.spare WHERE serial ="
                          " (SELECT min(serial) FROM korvanto.spare) RETURNING serial");
    if (!spare.Ok())
        return ServerFail(spare.Message());
    bTaken = spare.Rows() == 1;
    if (bTaken)
        nNumber = uint64_t(spare.Int(0, 0));
    return true;
}

bool CPgStore::TakeFromList(uint64_t& nNumber) {
    CResult free(m_conn, "SELECT serial FROM pg_temp.list l WHERE NOT EXISTS (SELECT 1 FROM"
                         " korvanto.chips c WHERE c.serial = l.serial AND c.holds_serial)"
                         " ORDER BY pos LIMIT 1");
    if (!free.Ok())
        return ServerFail(free.Message());
    if (free.Rows() == 0)
        return Fail("Die Nummernliste „" + m_source.strListFile +
                    "“ ist aufgebraucht: jede ihrer Nummern ist schon vergeben.");
    nNumber = uint64_t(free.Int(0, 0));
    return true;
}

bool CPgStore::Held(uint64_t nNumber, bool& bHeld) {
    CResult held(m_conn, "SELECT 1 FROM korvanto.chips WHERE serial = $1 AND holds_serial",
                 {Number(nNumber)});
    if (!held.Ok())
        return ServerFail(held.Message());
    bHeld = held.Rows() > 0;
    return true;
}

bool CPgStore::InsertChip(CChipRecord& chip) {
    const bool bCounter = chip.serial && m_source.eKind == CNumberSource::Kind::Counter;
    CResult insert(m_conn,
                   "INSERT INTO korvanto.chips (time, station, port, port_id, image,"
                   " image_sha256, serial, holds_serial, board, duration_ms, status,"
                   " from_counter, host, pid, session) VALUES ($1, $2, $3, $4, $5, $6, $7::bigint,"
                   " $7 IS NOT NULL, $8, 0, 'running', $9, $10, $11, $12) RETURNING id",
                   {chip.strTime, chip.strStation, chip.strPort, chip.strPortId, chip.strImage,
                    chip.strImageSha256,
                    chip.serial ? std::optional<std::string>(Number(*chip.serial)) : std::nullopt,
                    chip.strBoard, bCounter ? "true" : "false", m_process.strHost,
                    std::to_string(m_process.nPid), std::to_string(m_nSession)});
    if (!insert.Ok() || insert.Rows() != 1)
        return ServerFail(insert.Message());
    chip.nId = insert.Int(0, 0);
    return true;
}

bool CPgStore::FinishChip(const CChipRecord& chip) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Reconnect() && Transaction([this, &chip] { return WriteOutcome(chip); }))
        return true;
    return m_bAway && KeepForLater(chip);
}

// A chip that was not sent completely gives its number back: a counter's number to the
// spare ones, a list's number is free in the list again. Written again, the same outcome
// changes nothing more: what the local file hands over twice counts once.
bool CPgStore::WriteOutcome(const CChipRecord& chip) {
    const bool bKeeps = chip.strStatus == CChipRecord::SENT;
    CResult update(m_conn,
                   "UPDATE korvanto.chips SET status = $1, duration_ms = $2, board = $3,"
                   " holds_serial = $4 AND serial IS NOT NULL WHERE id = $5"
                   " RETURNING from_counter AND serial IS NOT NULL, serial",
                   {chip.strStatus, std::to_string(chip.nDurationMs), chip.strBoard,
                    bKeeps ? "true" : "false", std::to_string(chip.nId)});
    if (!update.Ok())
        return ServerFail(update.Message());
    if (update.Rows() != 1)
        return Fail("Der PostgreSQL-Server „" + m_strWhere + "“ kennt den Chip " +
                    std::to_string(chip.nId) + " nicht.");
    std::string strValues;
    Params params;
    for (size_t n = 0; n < chip.jobs.size(); ++n) {
        const std::string strAt = "$" + std::to_string(params.size() + 1);
        strValues += std::string(n ? ", " : "") + "(" + strAt + "::bigint, " + std::to_string(n) +
                     ", $" + std::to_string(params.size() + 2) + ", $" +
                     std::to_string(params.size() + 3) + ", $" + std::to_string(params.size() + 4) +
                     "::bigint)";
        params.insert(params.end(), {std::to_string(chip.nId), chip.jobs[n].strName,
                                     chip.jobs[n].strOutcome, Number(chip.jobs[n].nBytes)});
    }
    if (!strValues.empty()) {
        CResult jobs(m_conn,
                     "INSERT INTO korvanto.chip_jobs (chip_id, seq, job, outcome, bytes) VALUES " +
                         strValues +
                         " ON CONFLICT (chip_id, seq) DO UPDATE SET job = excluded.job,"
                         " outcome = excluded.outcome, bytes = excluded.bytes",
                     params);
        if (!jobs.Ok())
            return ServerFail(jobs.Message());
    }
    if (bKeeps || update.Text(0, 0) != "t")
        return true;
    return Exec("INSERT INTO korvanto.spare (serial) VALUES ($1) ON CONFLICT DO NOTHING",
                {update.Text(0, 1)});
}

bool CPgStore::KeepForLater(const CChipRecord& chip) {
    if (!m_outbox.Keep(m_strStoreId, chip))
        return Fail(Error() + " " + m_outbox.Error());
    m_strError.clear();
    return true;
}

bool CPgStore::ReadRecords(const std::string& strSince,
                           const std::function<void(const CChipRecord&)>& onRecord) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Reconnect())
        return false;
    const std::string strSql =
        "SELECT c.id, " + std::string(kTimeText) +
        ", c.station, c.port, c.port_id, c.image, c.image_sha256, c.serial, c.board,"
        " c.duration_ms, c.status, j.job, j.outcome, j.bytes FROM korvanto.chips c"
        " LEFT JOIN korvanto.chip_jobs j ON j.chip_id = c.id"
        " WHERE $1 = '' OR c.time >= ($1::timestamp AT TIME ZONE 'UTC') ORDER BY c.id, j.seq";
    const char* const values[] = {strSince.c_str()};
    // One row at a time: the records never have to fit into memory together.
    if (!PQsendQueryParams(m_conn, strSql.c_str(), 1, nullptr, values, nullptr, nullptr, 0) ||
        !PQsetSingleRowMode(m_conn))
        return ServerFail(PQerrorMessage(m_conn));
    CChipRecord record;
    std::string strFailure;
    while (PGresult* res = PQgetResult(m_conn)) {
        CResult row(res);
        if (PQresultStatus(res) == PGRES_SINGLE_TUPLE)
            TakeRow(row, record, onRecord);
        else if (!row.Ok())
            strFailure = row.Message();
    }
    if (!strFailure.empty())
        return ServerFail(strFailure);
    if (record.nId != 0)
        onRecord(record);
    return true;
}

// One row of the records' query: a record's columns and one of its jobs. A row of
// another chip hands the record so far on.
void CPgStore::TakeRow(const CResult& row, CChipRecord& record,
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
