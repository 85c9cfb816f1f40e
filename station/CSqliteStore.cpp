#include "station/CSqliteStore.h"

#include <filesystem>
#include <random>
#include <system_error>
#include <sqlite3.h>

#include "station/CSqliteStatement.h"

namespace {

constexpr int SCHEMA_VERSION = 1;
// How long a transaction waits for another process's to end before the store counts as
// locked: several processes on one station take turns, and a turn may wait for a few.
constexpr int BUSY_WAIT_MS = 10000;

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS station_schema (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS chips ("
    " id INTEGER PRIMARY KEY, time TEXT NOT NULL, station TEXT NOT NULL, port TEXT NOT NULL,"
    " port_id TEXT NOT NULL, image TEXT NOT NULL, image_sha256 TEXT NOT NULL, serial INTEGER,"
    " holds_serial INTEGER NOT NULL, board TEXT NOT NULL, duration_ms INTEGER NOT NULL,"
    " status TEXT NOT NULL, host TEXT NOT NULL, pid INTEGER NOT NULL, session INTEGER NOT NULL)",
    // No number in two chips that hold it: the file itself refuses it.
    "CREATE UNIQUE INDEX IF NOT EXISTS chips_held_serial ON chips (serial) WHERE holds_serial = 1",
    "CREATE INDEX IF NOT EXISTS chips_time ON chips (time)",
    "CREATE TABLE IF NOT EXISTS chip_jobs (chip_id INTEGER NOT NULL REFERENCES chips (id),"
    " seq INTEGER NOT NULL, job TEXT NOT NULL, outcome TEXT NOT NULL, bytes INTEGER NOT NULL,"
    " PRIMARY KEY (chip_id, seq))",
    "CREATE TABLE IF NOT EXISTS counter (id INTEGER PRIMARY KEY CHECK (id = 1),"
    " next INTEGER NOT NULL)",
    // Numbers of the counter that a chip gave back, for the next chips.
    "CREATE TABLE IF NOT EXISTS spare (serial INTEGER PRIMARY KEY)",
};

// The cause of a failure in German, by what the system said where it said something, else
// by the library's code; their own texts follow it.
const char* Cause(int nCode, int nSystem) {
    const std::error_condition system = std::system_category().default_error_condition(nSystem);
    if (nSystem != 0 && system == std::errc::read_only_file_system)
        return "der Datenträger ist schreibgeschützt";
    if (nSystem != 0 && system == std::errc::no_space_on_device)
        return "der Datenträger ist voll";
    if (nSystem != 0 && system == std::errc::permission_denied)
        return "keine Berechtigung";
    switch (nCode & 0xFF) {
    case SQLITE_READONLY:
        return "die Datei oder ihr Datenträger ist schreibgeschützt";
    case SQLITE_FULL:
        return "der Datenträger ist voll";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "ein anderes Programm hält die Datei gesperrt";
    case SQLITE_CANTOPEN:
        return "die Datei lässt sich nicht öffnen oder anlegen";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "keine Berechtigung";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "die Datei ist keine Datenbank der Station oder beschädigt";
    case SQLITE_IOERR:
        return "Ein-/Ausgabefehler";
    default:
        return "Fehler der Datenbank";
    }
}

int64_t NewSession() {
    std::random_device random;
    return (int64_t(random()) << 31) ^ random();
}

} // namespace

// A prepared statement, finalised with its object.
// A failure is noted in the store at once, with the library's codes and text of that moment.
// A prepared statement whose failures the store notes.
class CSqliteStore::CStatement : public CSqliteStatement {
public:
    CStatement(CSqliteStore& store, const char* pszSql)
        : CSqliteStatement(store.m_db, pszSql, [&store] { store.NoteFailure(); }) {}
};

CSqliteStore::CSqliteStore(const std::string& strPath, const CStationProcess& process)
    : m_strPath(strPath), m_process(process), m_nSession(NewSession()) {}

CSqliteStore::~CSqliteStore() {
    sqlite3_close(m_db);
}

void CSqliteStore::NoteFailure() {
    m_failure.nCode = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
    m_failure.nSystem = m_db ? sqlite3_system_errno(m_db) : 0;
    m_failure.strText = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_failure.nCode);
}

// The last failure noted, with the system's own text where the system gave one.
bool CSqliteStore::SqlFail(const char* pszWhat) {
    if (m_failure.nCode == SQLITE_OK)
        NoteFailure();
    std::string strDetail = "SQLite: " + m_failure.strText;
    if (m_failure.nSystem != 0)
        strDetail = std::system_category().message(m_failure.nSystem) + "; " + strDetail;
    const Failure failure = m_failure;
    m_failure = Failure();
    return Fail("Die Station „" + m_strPath + "“ " + pszWhat + ": " +
                Cause(failure.nCode, failure.nSystem) + " (" + strDetail + ").");
}

bool CSqliteStore::Exec(const char* pszSql) {
    if (sqlite3_exec(m_db, pszSql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    NoteFailure();
    return false;
}

// BEGIN IMMEDIATE takes the file's write lock at once: no other process writes between
// this transaction's reads and its writes.
bool CSqliteStore::Transaction(const std::function<bool()>& body) {
    m_failure = Failure();
    if (!Exec("BEGIN IMMEDIATE"))
        return SqlFail("lässt sich nicht beschreiben");
    m_strError.clear();
    if (!body()) {
        if (m_strError.empty())
            SqlFail("lässt sich nicht beschreiben");
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (!Exec("COMMIT")) {
        SqlFail("lässt sich nicht beschreiben");
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

bool CSqliteStore::Open(Access eAccess) {
    int nFlags = SQLITE_OPEN_READONLY;
    if (eAccess == Access::Write) {
        nFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // The user's data folder may not exist yet.
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(m_strPath).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, error);
    }
    if (sqlite3_open_v2(m_strPath.c_str(), &m_db, nFlags, nullptr) != SQLITE_OK)
        return SqlFail(eAccess == Access::Write ? "lässt sich nicht öffnen oder anlegen"
                                                : "lässt sich nicht öffnen");
    // A file the system would not open for writing (read-only, or on a read-only file
    // system) is opened for reading without a word: said here, before anything is read.
    if (eAccess == Access::Write && sqlite3_db_readonly(m_db, "main") == 1)
        return Fail("Die Station „" + m_strPath +
                    "“ lässt sich nicht beschreiben: die Datei oder "
                    "ihr Datenträger ist schreibgeschützt.");
    sqlite3_busy_timeout(m_db, BUSY_WAIT_MS);
    // Each commit on the disk before it returns: a record is durable before the next chip.
    if (!Exec("PRAGMA synchronous = FULL"))
        return SqlFail("lässt sich nicht öffnen");
    if (eAccess == Access::Read)
        return CheckSchema();
    // The write-ahead log: a commit is one synchronised append, not the rollback
    // journal's three.
    if (!Exec("PRAGMA journal_mode = WAL"))
        return SqlFail("lässt sich nicht beschreiben");
    return CreateSchema() && CloseAbandoned();
}

bool CSqliteStore::CreateSchema() {
    return Transaction([this] {
        for (const char* pszSql : kSchema) {
            if (!Exec(pszSql))
                return false;
        }
        CStatement count(*this, "SELECT count(*) FROM station_schema");
        if (count.Step() != SQLITE_ROW)
            return false;
        if (count.Int(0) == 0) {
            CStatement insert(*this, "INSERT INTO station_schema (version) VALUES (?)");
            if (!insert.Bind(1, SCHEMA_VERSION).Done())
                return false;
        }
        return CheckSchema();
    });
}

bool CSqliteStore::CheckSchema() {
    CStatement version(*this, "SELECT max(version) FROM station_schema");
    if (!version.Ok() && (sqlite3_errcode(m_db) != SQLITE_ERROR))
        return SqlFail("lässt sich nicht lesen");
    if (!version.Ok() || version.Step() != SQLITE_ROW || version.Null(0))
        return Fail("Die Station „" + m_strPath + "“ enthält keine Aufzeichnungen der Station.");
    if (version.Int(0) > SCHEMA_VERSION)
        return Fail("Die Station „" + m_strPath + "“ stammt von einer neueren Version (Schema " +
                    std::to_string(version.Int(0)) + ", dieses Programm kennt " +
                    std::to_string(SCHEMA_VERSION) + ").");
    return true;
}

// Chips that a process of this host left running, and that process has ended: it was
// killed or the power went. Whether such a chip was sent completely is unknown.
bool CSqliteStore::CloseAbandoned() {
    return Transaction([this] {
        CStatement running(*this, "SELECT id, pid, session FROM chips"
                                  " WHERE status = 'running' AND host = ?");
        running.Bind(1, m_process.strHost);
        std::vector<int64_t> ended;
        int nStep = 0;
        while ((nStep = running.Step()) == SQLITE_ROW) {
            const int64_t nPid = running.Int(1);
            const bool bOurs = nPid == m_process.nPid && running.Int(2) == m_nSession;
            const bool bEnded =
                nPid == m_process.nPid || (m_process.pfnRunning && !m_process.pfnRunning(nPid));
            if (!bOurs && bEnded)
                ended.push_back(running.Int(0));
        }
        if (nStep != SQLITE_DONE)
            return false;
        for (const int64_t nId : ended) {
            CStatement mark(*this, "UPDATE chips SET status = 'interrupted' WHERE id = ?");
            if (!mark.Bind(1, nId).Done())
                return false;
        }
        return true;
    });
}

bool CSqliteStore::SetNumbers(const CNumberSource& source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source = source;
    switch (source.eKind) {
    case CNumberSource::Kind::Counter:
        return StartCounter(source);
    case CNumberSource::Kind::List:
        return KeepList(source);
    case CNumberSource::Kind::None:
        break;
    }
    return true;
}

// A new start must lie above every number a chip holds: below it, a number would come
// twice. Numbers given back below the new start are not handed out any more.
bool CSqliteStore::StartCounter(const CNumberSource& source) {
    return Transaction([this, &source] {
        CStatement counter(*this, "SELECT next FROM counter WHERE id = 1");
        const int nCounter = counter.Step();
        if (nCounter != SQLITE_ROW && nCounter != SQLITE_DONE)
            return false;
        if (!source.start) {
            if (nCounter == SQLITE_ROW)
                return true;
            return Fail("Die Station „" + m_strPath +
                        "“ hat noch keinen Zähler: --serial-start N nennt die erste Nummer.");
        }
        CStatement highest(*this, "SELECT max(serial) FROM chips WHERE holds_serial = 1");
        if (highest.Step() != SQLITE_ROW)
            return false;
        const uint64_t nStart = *source.start;
        if (!highest.Null(0) && nStart <= uint64_t(highest.Int(0)))
            return Fail("--serial-start " + std::to_string(nStart) + ": auf der Station „" +
                        m_strPath + "“ ist die Nummer " + std::to_string(highest.Int(0)) +
                        " schon vergeben; ein Start darunter gäbe Nummern doppelt. Der Start "
                        "muss darüber liegen, oder ohne --serial-start geht es weiter, wo der "
                        "Zähler steht.");
        CStatement set(*this, "INSERT OR REPLACE INTO counter (id, next) VALUES (1, ?)");
        CStatement drop(*this, "DELETE FROM spare WHERE serial < ?");
        return set.Bind(1, int64_t(nStart)).Done() && drop.Bind(1, int64_t(nStart)).Done();
    });
}

bool CSqliteStore::KeepList(const CNumberSource& source) {
    for (const uint64_t nNumber : source.list) {
        if (nNumber > source.nMax)
            return Fail("die Nummernliste „" + source.strListFile + "“: die Nummer " +
                        std::to_string(nNumber) + " passt nicht in die Form " + source.strForm +
                        " (höchstens " + std::to_string(source.nMax) + ").");
    }
    // The list beside the file, in this connection's memory: which of its numbers are
    // free is asked of the file in each transaction that takes one.
    return Transaction([this, &source] {
        if (!Exec(
                "CREATE TEMP TABLE IF NOT EXISTS list (pos INTEGER PRIMARY KEY, serial INTEGER)") ||
            !Exec("DELETE FROM temp.list"))
            return false;
        CStatement insert(*this, "INSERT INTO temp.list (serial) VALUES (?)");
        for (const uint64_t nNumber : source.list) {
            if (!insert.Bind(1, int64_t(nNumber)).Done())
                return false;
            insert.Reset();
        }
        return true;
    });
}

bool CSqliteStore::BeginChips(std::vector<CChipRecord>& chips,
                              const std::function<void(CChipRecord&)>& onNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<CChipRecord> taken = chips;
    const bool bOk = Transaction([this, &taken, &onNumber] {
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

// Takes the number in a transaction that is rolled back: nothing changes.
bool CSqliteStore::PeekNumber(std::optional<uint64_t>& next) {
    std::lock_guard<std::mutex> lock(m_mutex);
    next.reset();
    if (m_source.eKind == CNumberSource::Kind::None)
        return true;
    if (!Exec("BEGIN"))
        return SqlFail("lässt sich nicht lesen");
    const std::string strError = m_strError;
    uint64_t nNumber = 0;
    const bool bTaken = TakeNumber(nNumber);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_strError = strError;
    m_failure = Failure();
    if (bTaken)
        next = nNumber;
    return true;
}

bool CSqliteStore::TakeNumber(uint64_t& nNumber) {
    if (m_source.eKind == CNumberSource::Kind::List)
        return TakeFromList(nNumber);
    if (!TakeFromCounter(nNumber))
        return false;
    if (nNumber > m_source.nMax)
        return Fail("Die nächste Nummer der Station „" + m_strPath + "“, " +
                    std::to_string(nNumber) + ", passt nicht in die Form " + m_source.strForm +
                    " (höchstens " + std::to_string(m_source.nMax) + ").");
    return true;
}

// A number given back comes first; the counter's numbers that a chip holds already (from
// a list, or a start set by hand) are passed over.
bool CSqliteStore::TakeFromCounter(uint64_t& nNumber) {
    for (;;) {
        bool bTaken = false;
        if (!TakeSpare(nNumber, bTaken))
            return false;
        if (!bTaken) {
            CStatement next(*this, "SELECT next FROM counter WHERE id = 1");
            if (next.Step() != SQLITE_ROW)
                return false;
            nNumber = uint64_t(next.Int(0));
            CStatement step(*this, "UPDATE counter SET next = ? WHERE id = 1");
            if (!step.Bind(1, int64_t(nNumber + m_source.nStep)).Done())
                return false;
        }
        bool bHeld = false;
        if (!Held(nNumber, bHeld))
            return false;
        if (!bHeld)
            return true;
    }
}

bool CSqliteStore::TakeSpare(uint64_t& nNumber, bool& bTaken) {
    CStatement spare(*this, "SELECT min(serial) FROM spare");
    if (spare.Step() != SQLITE_ROW)
        return false;
    bTaken = !spare.Null(0);
    if (!bTaken)
        return true;
    nNumber = uint64_t(spare.Int(0));
    CStatement take(*this, "DELETE FROM spare WHERE serial = ?");
    return take.Bind(1, int64_t(nNumber)).Done();
}

bool CSqliteStore::TakeFromList(uint64_t& nNumber) {
    CStatement free(*this,
                    "SELECT serial FROM temp.list l WHERE NOT EXISTS (SELECT 1 FROM chips c"
                    " WHERE c.serial = l.serial AND c.holds_serial = 1) ORDER BY pos LIMIT 1");
    const int nStep = free.Step();
    if (nStep == SQLITE_DONE)
        return Fail("Die Nummernliste „" + m_source.strListFile +
                    "“ ist aufgebraucht: jede ihrer Nummern ist schon vergeben.");
    if (nStep != SQLITE_ROW)
        return false;
    nNumber = uint64_t(free.Int(0));
    return true;
}

bool CSqliteStore::Held(uint64_t nNumber, bool& bHeld) {
    CStatement held(*this, "SELECT 1 FROM chips WHERE serial = ? AND holds_serial = 1");
    const int nStep = held.Bind(1, int64_t(nNumber)).Step();
    bHeld = nStep == SQLITE_ROW;
    return nStep == SQLITE_ROW || nStep == SQLITE_DONE;
}

bool CSqliteStore::InsertChip(CChipRecord& chip) {
    CStatement insert(*this,
                      "INSERT INTO chips (time, station, port, port_id, image, image_sha256,"
                      " serial, holds_serial, board, duration_ms, status, host, pid, session)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'running', ?, ?, ?)");
    insert.Bind(1, chip.strTime).Bind(2, chip.strStation).Bind(3, chip.strPort);
    insert.Bind(4, chip.strPortId).Bind(5, chip.strImage).Bind(6, chip.strImageSha256);
    if (chip.serial)
        insert.Bind(7, int64_t(*chip.serial));
    else
        insert.BindNull(7);
    insert.Bind(8, int64_t(chip.serial ? 1 : 0)).Bind(9, chip.strBoard);
    insert.Bind(10, m_process.strHost).Bind(11, m_process.nPid).Bind(12, m_nSession);
    if (!insert.Done())
        return false;
    chip.nId = sqlite3_last_insert_rowid(m_db);
    return true;
}

bool CSqliteStore::FinishChip(const CChipRecord& chip) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Transaction([this, &chip] { return WriteOutcome(chip); });
}

// A chip that was not sent completely gives its number back: a counter's number to the
// spare ones, a list's number is free in the list again.
bool CSqliteStore::WriteOutcome(const CChipRecord& chip) {
    const bool bKeeps = chip.strStatus == CChipRecord::SENT;
    CStatement update(*this, "UPDATE chips SET status = ?, duration_ms = ?, board = ?,"
                             " holds_serial = ? WHERE id = ?");
    update.Bind(1, chip.strStatus).Bind(2, chip.nDurationMs).Bind(3, chip.strBoard);
    update.Bind(4, int64_t(bKeeps && chip.serial ? 1 : 0)).Bind(5, chip.nId);
    if (!update.Done())
        return false;
    CStatement job(*this, "INSERT OR REPLACE INTO chip_jobs (chip_id, seq, job, outcome, bytes)"
                          " VALUES (?, ?, ?, ?, ?)");
    for (size_t n = 0; n < chip.jobs.size(); ++n) {
        job.Bind(1, chip.nId).Bind(2, int64_t(n)).Bind(3, chip.jobs[n].strName);
        job.Bind(4, chip.jobs[n].strOutcome).Bind(5, int64_t(chip.jobs[n].nBytes));
        if (!job.Done())
            return false;
        job.Reset();
    }
    if (bKeeps || !chip.serial || m_source.eKind != CNumberSource::Kind::Counter)
        return true;
    CStatement spare(*this, "INSERT OR IGNORE INTO spare (serial) VALUES (?)");
    return spare.Bind(1, int64_t(*chip.serial)).Done();
}

bool CSqliteStore::ReadRecords(const std::string& strSince,
                               const std::function<void(const CChipRecord&)>& onRecord) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CStatement select(*this, "SELECT id, time, station, port, port_id, image, image_sha256,"
                             " serial, board, duration_ms, status FROM chips"
                             " WHERE time >= ? ORDER BY id");
    select.Bind(1, strSince);
    int nStep = 0;
    while ((nStep = select.Step()) == SQLITE_ROW) {
        CChipRecord record = select.Record();
        if (!ReadJobs(record))
            return SqlFail("lässt sich nicht lesen");
        onRecord(record);
    }
    return nStep == SQLITE_DONE || SqlFail("lässt sich nicht lesen");
}

bool CSqliteStore::ReadJobs(CChipRecord& record) {
    CStatement jobs(*this,
                    "SELECT job, outcome, bytes FROM chip_jobs WHERE chip_id = ? ORDER BY seq");
    jobs.Bind(1, record.nId);
    int nStep = 0;
    while ((nStep = jobs.Step()) == SQLITE_ROW)
        record.jobs.push_back({jobs.Text(0), jobs.Text(1), uint64_t(jobs.Int(2))});
    return nStep == SQLITE_DONE;
}
