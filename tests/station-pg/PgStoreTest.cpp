// The station's store on a real PostgreSQL server of the test's own: the schema and its
// version, the refusals before anything is written, numbers that stations draw at once,
// the server away in the middle, and the crashed station's chip.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "station/CPgOutbox.h"
#include "station/CPgStore.h"
#include "tests/station-pg/PgServer.h"
#include "tests/support/TempDir.h"

namespace {

bool Running(int64_t nPid) {
    return kill(static_cast<pid_t>(nPid), 0) == 0;
}

CStationProcess Process(const std::string& strHost = "prüfplatz-1", int64_t nPid = getpid()) {
    return CStationProcess{strHost, nPid, &Running};
}

CNumberSource Counter(std::optional<uint64_t> start, uint64_t nStep = 1) {
    CNumberSource source;
    source.eKind = CNumberSource::Kind::Counter;
    source.start = start;
    source.nStep = nStep;
    source.strForm = "dec6";
    source.nMax = 999999;
    return source;
}

CChipRecord Chip(const std::string& strPort) {
    CChipRecord chip;
    chip.strTime = "2026-05-04T09:12:33.250Z";
    chip.strStation = "Prüfplatz 1";
    chip.strPort = strPort;
    chip.strImage = "blink.bin";
    return chip;
}

// The chip sent completely, with its jobs.
CChipRecord Sent(CChipRecord chip) {
    chip.strStatus = CChipRecord::SENT;
    chip.jobs = {{"erase", "sent", 1}, {"write", "sent", 2051}};
    chip.nDurationMs = 17250;
    return chip;
}

// A server with the role "station" (password by the password file the environment names)
// owning the database "werk", as a plant would set it up.
class PgStoreTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_server.Ok()) << m_server.Why();
        ASSERT_TRUE(m_server.StartPlant("station", "Kennwort-1", "werk")) << m_server.Why();
        UsePassword("Kennwort-1");
    }
    void TearDown() override { unsetenv("PGPASSFILE"); }

    // The password file libpq reads (mode 0600, as it demands).
    void UsePassword(const std::string& strPassword) {
        const std::string path =
            PgServer::WritePassFile(m_dir.Path("pgpass"), "station", strPassword);
        ASSERT_NE(path, "");
        setenv("PGPASSFILE", path.c_str(), 1);
    }
    // The server's counter started at nStart, as a plant does once.
    void StartCounter(uint64_t nStart) {
        auto first = Open();
        ASSERT_EQ(m_strOpenError, "");
        ASSERT_TRUE(first->SetNumbers(Counter(nStart))) << first->Error();
    }
    std::string ConnInfo() const { return m_server.ConnInfo("station", "werk"); }
    std::string Outbox() const { return m_dir.Path("station.sqlite"); }

    std::unique_ptr<CPgStore> Open(CStationStore::Access eAccess = CStationStore::Access::Write,
                                   const CStationProcess& process = Process()) {
        auto store = std::make_unique<CPgStore>(ConnInfo(), Outbox(), process);
        m_strOpenError = store->Open(eAccess) ? "" : store->Error();
        return store;
    }
    std::vector<std::string> Sql(const std::string& sql) { return m_server.Sql(sql, "werk"); }
    // The records kept in the local file for the server's store.
    size_t CountKept() {
        CPgOutbox outbox(Outbox());
        std::vector<CChipRecord> kept;
        const std::string strStore = Sql("SELECT store FROM korvanto.schema").at(0);
        return outbox.Open() && outbox.Read(strStore, kept) ? kept.size() : 0;
    }

    TempDir m_dir;
    PgServer m_server;
    std::string m_strOpenError;
};

TEST_F(PgStoreTest, MakesItsSchemaOnFirstUseAndFindsItThen) {
    auto first = Open();
    ASSERT_EQ(m_strOpenError, "");
    EXPECT_EQ(Sql("SELECT version FROM korvanto.schema"), std::vector<std::string>{"1"});
    const auto store = Sql("SELECT store FROM korvanto.schema");
    auto second = Open();
    ASSERT_EQ(m_strOpenError, "");
    EXPECT_EQ(Sql("SELECT store FROM korvanto.schema"), store) << "the schema was made again";
    auto reader = Open(CStationStore::Access::Read);
    EXPECT_EQ(m_strOpenError, "");
}

// Chips on the records' way: taken as one cycle, each finished as given.
struct Cycle {
    std::vector<CChipRecord> chips;
    bool Begin(CStationStore& store, size_t nPorts, const std::string& strPrefix = "COM") {
        chips.clear();
        for (size_t n = 0; n < nPorts; ++n)
            chips.push_back(Chip(strPrefix + std::to_string(n + 3)));
        return store.BeginChips(chips, nullptr);
    }
};

std::vector<CChipRecord> ReadAll(CStationStore& store, const std::string& strSince = "") {
    std::vector<CChipRecord> records;
    EXPECT_TRUE(store.ReadRecords(strSince, [&](const CChipRecord& r) { records.push_back(r); }))
        << store.Error();
    return records;
}

// Stations, each on its own connection, take numbers at once from their sources, cycle
// after cycle of four chips; every fifth chip fails and gives its number back. The
// failures of the stations (empty: none), and how many chips failed.
std::vector<std::string> RunStations(const std::string& strConnInfo, const TempDir& dir,
                                     const std::vector<CNumberSource>& sources,
                                     std::atomic<int>& nFailures) {
    const size_t kCycles = 6, kPorts = 4;
    std::vector<std::string> errors(sources.size());
    std::vector<std::thread> stations;
    for (size_t s = 0; s < sources.size(); ++s) {
        stations.emplace_back([&, s] {
            CPgStore store(strConnInfo, dir.Path("local" + std::to_string(s)),
                           Process("station-" + std::to_string(s)));
            if (!store.Open(CStationStore::Access::Write) || !store.SetNumbers(sources[s])) {
                errors[s] = store.Error();
                return;
            }
            for (size_t c = 0; c < kCycles && errors[s].empty(); ++c) {
                Cycle cycle;
                if (!cycle.Begin(store, kPorts))
                    errors[s] = store.Error();
                for (size_t n = 0; n < cycle.chips.size() && errors[s].empty(); ++n) {
                    CChipRecord chip = Sent(cycle.chips[n]);
                    if ((c * kPorts + n + s) % 5 == 0) {
                        chip.strStatus = CChipRecord::FAILED;
                        ++nFailures;
                    }
                    if (!store.FinishChip(chip))
                        errors[s] = store.Error();
                }
            }
        });
    }
    for (std::thread& station : stations)
        station.join();
    return errors;
}

// The chips sent, by number: how many chips each number is in.
std::map<uint64_t, int> SentChips(const std::vector<CChipRecord>& records) {
    std::map<uint64_t, int> sent;
    for (const CChipRecord& record : records) {
        if (record.strStatus == CChipRecord::SENT)
            ++sent[*record.serial];
    }
    return sent;
}

// Stations at once from these sources (RunStations): none failed, every chip has its
// record, and no number is in two chips sent. The numbers of the chips sent.
std::set<uint64_t> RunAndCheck(PgStoreTest& test, const std::vector<CNumberSource>& sources) {
    std::atomic<int> nFailures{0};
    for (const std::string& error : RunStations(test.ConnInfo(), test.m_dir, sources, nFailures))
        EXPECT_EQ(error, "");
    auto reader = test.Open(CStationStore::Access::Read);
    const std::vector<CChipRecord> records = ReadAll(*reader);
    const std::map<uint64_t, int> sent = SentChips(records);
    EXPECT_EQ(records.size(), sources.size() * 6 * 4);
    EXPECT_EQ(sent.size(), records.size() - size_t(nFailures));
    std::set<uint64_t> numbers;
    for (const auto& [nSerial, nChips] : sent) {
        EXPECT_EQ(nChips, 1) << "the number " << nSerial << " is in " << nChips << " chips";
        numbers.insert(nSerial);
    }
    return numbers;
}

// Eight stations on the counter: the numbers handed out are the counter's without a gap:
// each one is in a chip sent or waits among the given back.
TEST_F(PgStoreTest, StationsAtOnceNeverShareANumber) {
    StartCounter(1000);
    std::set<uint64_t> handedOut = RunAndCheck(*this, std::vector<CNumberSource>(8, Counter({})));
    for (const std::string& spare : Sql("SELECT serial FROM korvanto.spare"))
        EXPECT_TRUE(handedOut.insert(std::stoull(spare)).second) << spare << " also in a chip";
    const uint64_t nNext = std::stoull(Sql("SELECT next FROM korvanto.counter")[0]);
    ASSERT_EQ(handedOut.size(), nNext - 1000);
    ASSERT_FALSE(handedOut.empty());
    EXPECT_EQ(*handedOut.begin(), 1000u);
    EXPECT_EQ(*handedOut.rbegin(), nNext - 1);
}

// Four stations on the counter and four on a list of the same numbers, at once: a number
// that one takes from the counter the others pass over in the list, and the other way
// round; none fails for it.
TEST_F(PgStoreTest, CounterAndListAtOnceNeverShareANumber) {
    StartCounter(1000);
    CNumberSource list = Counter({});
    list.eKind = CNumberSource::Kind::List;
    list.strListFile = "nummern.txt";
    for (uint64_t n = 1000; n < 1400; ++n)
        list.list.push_back(n);
    std::vector<CNumberSource> sources(4, Counter({}));
    sources.insert(sources.end(), 4, list);
    const std::set<uint64_t> numbers = RunAndCheck(*this, sources);
    ASSERT_FALSE(numbers.empty());
    EXPECT_GE(*numbers.begin(), 1000u);
}

// The server stopped while chips are under way: their outcomes wait in the local file, no
// number is taken meanwhile, and when the server is back each outcome arrives once, also
// when the local file hands it over a second time (a station killed between the server's
// commit and the file's).
TEST_F(PgStoreTest, ServerAwayKeepsOutcomesAndHandsThemOverOnce) {
    auto store = Open();
    ASSERT_EQ(m_strOpenError, "");
    ASSERT_TRUE(store->SetNumbers(Counter(1000))) << store->Error();
    Cycle cycle;
    ASSERT_TRUE(cycle.Begin(*store, 2)) << store->Error();
    const std::string strStore = Sql("SELECT store FROM korvanto.schema")[0];

    m_server.Stop();
    CChipRecord sent = Sent(cycle.chips[0]);
    CChipRecord failed = cycle.chips[1];
    failed.strStatus = CChipRecord::FAILED;
    ASSERT_TRUE(store->FinishChip(sent)) << store->Error();
    EXPECT_TRUE(store->Away());
    ASSERT_TRUE(store->FinishChip(failed)) << store->Error();
    EXPECT_EQ(store->Waiting(), 2u);
    std::optional<uint64_t> peeked = 1;
    EXPECT_TRUE(store->PeekNumber(peeked));
    EXPECT_EQ(peeked, std::nullopt) << "not known while the server is away";
    Cycle refused;
    EXPECT_FALSE(refused.Begin(*store, 1));
    EXPECT_TRUE(store->Away());
    EXPECT_NE(store->Error().find("„" + m_server.SocketDir() + ":5432/werk“ ist nicht erreichbar"),
              std::string::npos)
        << store->Error();

    ASSERT_TRUE(m_server.Start()) << m_server.Why();
    Cycle next;
    ASSERT_TRUE(next.Begin(*store, 1)) << store->Error();
    EXPECT_FALSE(store->Away());
    EXPECT_EQ(store->Waiting(), 0u);
    EXPECT_EQ(next.chips[0].serial, 1001u) << "the failed chip's number comes next";
    const std::vector<std::string> chips = {"1000|sent|17250|2", "1001|failed|0|0",
                                            "1001|running|0|0"};
    const std::string strChips = "SELECT c.serial, c.status, c.duration_ms, (SELECT count(*)"
                                 " FROM korvanto.chip_jobs j WHERE j.chip_id = c.id)"
                                 " FROM korvanto.chips c ORDER BY c.id";
    EXPECT_EQ(Sql(strChips), chips);

    {
        CPgOutbox again(Outbox());
        ASSERT_TRUE(again.Open()) << again.Error();
        ASSERT_TRUE(again.Keep(strStore, sent) && again.Keep(strStore, failed)) << again.Error();
    }
    store.reset();
    store = Open();
    ASSERT_EQ(m_strOpenError, "");
    EXPECT_EQ(store->Waiting(), 0u);
    EXPECT_EQ(Sql(strChips), (std::vector<std::string>{"1000|sent|17250|2", "1001|failed|0|0",
                                                       "1001|interrupted|0|0"}))
        << "the station that ended with a chip running is this host's, and has ended";
    ASSERT_TRUE(store->SetNumbers(Counter({}))) << store->Error();
    ASSERT_TRUE(next.Begin(*store, 1)) << store->Error();
    EXPECT_EQ(next.chips[0].serial, 1002u) << "1001 is held by a chip: it comes no second time";
}

// A kept outcome whose row the server no longer has (the database restored from a backup
// meanwhile, another chip in the row's place): the other chip's row stays as it is, and
// the record arrives as a row of its own; when the other chip holds its number, the
// record is refused and stays in the local file.
TEST_F(PgStoreTest, KeptOutcomeAfterARestoreNeverOverwritesAnotherChip) {
    for (const uint64_t nOther : {1005u, 1000u}) {
        SCOPED_TRACE("the other chip's number " + std::to_string(nOther));
        Sql("DROP SCHEMA IF EXISTS korvanto CASCADE");
        auto store = Open();
        ASSERT_EQ(m_strOpenError, "");
        ASSERT_TRUE(store->SetNumbers(Counter(1000))) << store->Error();
        Cycle cycle;
        ASSERT_TRUE(cycle.Begin(*store, 1)) << store->Error();
        m_server.Stop();
        ASSERT_TRUE(store->FinishChip(Sent(cycle.chips[0]))) << store->Error();
        store.reset();
        ASSERT_TRUE(m_server.Start()) << m_server.Why();
        Sql("DELETE FROM korvanto.chips; INSERT INTO korvanto.chips (id, time, station, port,"
            " port_id, image, image_sha256, serial, holds_serial, board, duration_ms, status,"
            " from_counter, host, pid, session) VALUES (" +
            std::to_string(cycle.chips[0].nId) +
            ", '2026-05-06T10:00:00Z', 'Prüfplatz 2',"
            " 'COM9', '', 'other.bin', '', " +
            std::to_string(nOther) + ", true, '', 900, 'sent', true, 'prüfplatz-2', 1, 1)");
        store = Open();
        const std::string strOther = "Prüfplatz 2|COM9|" + std::to_string(nOther) + "|sent";
        const std::string strRows = "SELECT station, port, serial, status FROM korvanto.chips"
                                    " ORDER BY id";
        if (nOther == 1000) {
            EXPECT_NE(m_strOpenError.find("nimmt die Aufzeichnung des Chips an COM3 von "
                                          "2026-05-04T09:12:33.250Z nicht an; sie bleibt in „" +
                                          Outbox() + "“"),
                      std::string::npos)
                << m_strOpenError;
            EXPECT_EQ(Sql(strRows), std::vector<std::string>{strOther});
            EXPECT_EQ(CountKept(), 1u);
            ASSERT_TRUE(std::filesystem::remove(Outbox()));
        } else {
            ASSERT_EQ(m_strOpenError, "");
            EXPECT_EQ(Sql(strRows),
                      (std::vector<std::string>{strOther, "Prüfplatz 1|COM3|1000|sent"}));
            EXPECT_EQ(store->Waiting(), 0u);
        }
        store.reset();
    }
}

// A station killed with a chip under way: whether the chip was sent completely is unknown,
// so the next run on that host marks it interrupted and its number is never handed out
// again. Another host leaves it alone: its process is none of that host's.
TEST_F(PgStoreTest, CrashedStationsChipKeepsItsNumber) {
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    {
        auto crashed = Open(CStationStore::Access::Write, Process("prüfplatz-1", dead));
        ASSERT_EQ(m_strOpenError, "");
        ASSERT_TRUE(crashed->SetNumbers(Counter(1000))) << crashed->Error();
        Cycle cycle;
        ASSERT_TRUE(cycle.Begin(*crashed, 1)) << crashed->Error();
    }
    auto other = Open(CStationStore::Access::Write, Process("prüfplatz-2"));
    ASSERT_EQ(m_strOpenError, "");
    EXPECT_EQ(Sql("SELECT status FROM korvanto.chips"), std::vector<std::string>{"running"});
    auto next = Open();
    ASSERT_EQ(m_strOpenError, "");
    EXPECT_EQ(Sql("SELECT serial, status FROM korvanto.chips"),
              std::vector<std::string>{"1000|interrupted"});
    ASSERT_TRUE(next->SetNumbers(Counter({}))) << next->Error();
    Cycle cycle;
    ASSERT_TRUE(cycle.Begin(*next, 1)) << next->Error();
    EXPECT_EQ(cycle.chips[0].serial, 1001u);
}

// A list's numbers are each used once over all stations; a cycle that finds too few left
// is refused as a whole, nothing written.
TEST_F(PgStoreTest, ListNumbersGoOnceOverAllStations) {
    CNumberSource list = Counter({});
    list.eKind = CNumberSource::Kind::List;
    list.list = {501, 377, 912, 640, 233};
    list.strListFile = "nummern.txt";
    auto first = Open(CStationStore::Access::Write, Process("prüfplatz-1"));
    auto second = Open(CStationStore::Access::Write, Process("prüfplatz-2"));
    ASSERT_EQ(m_strOpenError, "");
    ASSERT_TRUE(first->SetNumbers(list) && second->SetNumbers(list)) << first->Error();
    Cycle one, two, three;
    ASSERT_TRUE(one.Begin(*first, 2)) << first->Error();
    CChipRecord failed = one.chips[1];
    failed.strStatus = CChipRecord::STOPPED;
    ASSERT_TRUE(first->FinishChip(Sent(one.chips[0])) && first->FinishChip(failed));
    ASSERT_TRUE(two.Begin(*second, 2)) << second->Error();
    EXPECT_EQ(one.chips[0].serial, 501u);
    EXPECT_EQ(one.chips[1].serial, 377u);
    EXPECT_EQ(two.chips[0].serial, 377u) << "a stopped chip's number is free again";
    EXPECT_EQ(two.chips[1].serial, 912u);
    std::optional<uint64_t> next;
    ASSERT_TRUE(first->PeekNumber(next) && second->PeekNumber(next)) << first->Error();
    EXPECT_EQ(next, 640u) << "told, not taken";
    EXPECT_FALSE(three.Begin(*first, 3));
    EXPECT_EQ(first->Error(), "Die Nummernliste „nummern.txt“ ist aufgebraucht: jede ihrer "
                              "Nummern ist schon vergeben.");
    EXPECT_EQ(Sql("SELECT count(*) FROM korvanto.chips"), std::vector<std::string>{"4"});
    ASSERT_TRUE(three.Begin(*first, 2)) << first->Error();
    EXPECT_EQ(three.chips[0].serial, 640u);
    EXPECT_EQ(three.chips[1].serial, 233u);
}

// The records read back as they were written, jobs in their order, times in UTC with
// milliseconds, and from a moment on.
TEST_F(PgStoreTest, RecordsReadBackAsWritten) {
    auto store = Open();
    ASSERT_EQ(m_strOpenError, "");
    ASSERT_TRUE(store->SetNumbers(Counter(42))) << store->Error();
    Cycle early, late;
    ASSERT_TRUE(early.Begin(*store, 1, "COM")) << store->Error();
    late.chips = {Chip("/dev/serial/by-id/usb-Prüf \"Platz\", 2")};
    late.chips[0].strTime = "2026-05-05T00:00:00.007Z";
    late.chips[0].strPortId = "usb-FTDI_FT232R-if00";
    late.chips[0].strImageSha256 = std::string(64, 'a');
    ASSERT_TRUE(store->BeginChips(late.chips, [](CChipRecord& chip) {
        chip.strImageSha256 = "sha-of-" + std::to_string(*chip.serial);
    })) << store->Error();
    CChipRecord finished = Sent(late.chips[0]);
    finished.strBoard = "B-0815 ä";
    finished.jobs.push_back({"verify", "failed", 0});
    finished.strStatus = CChipRecord::FAILED;
    ASSERT_TRUE(store->FinishChip(finished)) << store->Error();

    const std::vector<CChipRecord> all = ReadAll(*store);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].strTime, "2026-05-04T09:12:33.250Z");
    EXPECT_EQ(all[0].strStatus, "running");
    EXPECT_TRUE(all[0].jobs.empty());
    const CChipRecord& got = all[1];
    EXPECT_EQ(got.strTime, "2026-05-05T00:00:00.007Z");
    EXPECT_EQ(got.strPort, finished.strPort);
    EXPECT_EQ(got.strPortId, "usb-FTDI_FT232R-if00");
    EXPECT_EQ(got.strStation, "Prüfplatz 1");
    EXPECT_EQ(got.strImage, "blink.bin");
    EXPECT_EQ(got.strImageSha256, "sha-of-43");
    EXPECT_EQ(got.serial, 43u);
    EXPECT_EQ(got.strBoard, "B-0815 ä");
    EXPECT_EQ(got.nDurationMs, 17250);
    EXPECT_EQ(got.strStatus, "failed");
    ASSERT_EQ(got.jobs.size(), 3u);
    EXPECT_EQ(got.jobs[1].strName + got.jobs[1].strOutcome + std::to_string(got.jobs[1].nBytes),
              "writesent2051");
    EXPECT_EQ(got.jobs[2].strName + got.jobs[2].strOutcome, "verifyfailed");
    for (const char* since : {"2026-05-04T09:12:34", "2026-05-05", "2026-05-05T00:00:00"}) {
        const std::vector<CChipRecord> later = ReadAll(*store, since);
        ASSERT_EQ(later.size(), 1u) << since;
        EXPECT_EQ(later[0].serial, 43u);
    }
    EXPECT_TRUE(ReadAll(*store, "2026-05-05T00:00:01").empty());
}

// Another schema's stations would read and write the tables otherwise: refused before
// anything is written, the message naming the server and the versions.
struct SchemaCase {
    const char* name;
    const char* sql; // what the database holds before the station comes
    CStationStore::Access eAccess;
    const char* cause;
};

void PrintTo(const SchemaCase& c, std::ostream* os) {
    *os << c.name;
}

class PgStoreSchema : public PgStoreTest, public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(PgStoreSchema, IsRefusedAndLeftAsItWas) {
    if (*GetParam().sql) {
        std::string error;
        m_server.Sql(GetParam().sql, "werk", &error);
        ASSERT_EQ(error, "");
    }
    const std::string before =
        m_server.Sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'korvanto'", "werk")[0];
    auto store = Open(GetParam().eAccess);
    EXPECT_NE(m_strOpenError.find("PostgreSQL-Server „" + m_server.SocketDir() + ":5432/werk“"),
              std::string::npos)
        << m_strOpenError;
    EXPECT_NE(m_strOpenError.find(GetParam().cause), std::string::npos) << m_strOpenError;
    EXPECT_EQ(
        m_server.Sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'korvanto'", "werk")[0],
        before);
    EXPECT_EQ(m_server.Sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'korvanto'"
                           " AND tablename = 'chips'",
                           "werk")[0],
              *GetParam().sql ? "1" : "0");
}

// An older program's schema: the tables as they were made, another version.
const char* const kOlder = "SET ROLE station; CREATE SCHEMA korvanto;"
                           " CREATE TABLE korvanto.schema (version integer, store text);"
                           " INSERT INTO korvanto.schema VALUES (0, 'x');"
                           " CREATE TABLE korvanto.chips (id bigserial, serial bigint)";
const char* const kNewer = "SET ROLE station; CREATE SCHEMA korvanto;"
                           " CREATE TABLE korvanto.schema (version integer, store text);"
                           " INSERT INTO korvanto.schema VALUES (2, 'x');"
                           " CREATE TABLE korvanto.chips (id bigserial, serial bigint)";

INSTANTIATE_TEST_SUITE_P(
    Schemas, PgStoreSchema,
    ::testing::Values(
        SchemaCase{"Older", kOlder, CStationStore::Access::Write,
                   "hat das Schema 0 eines älteren Programms; dieses Programm kennt nur Schema 1"},
        SchemaCase{"OlderRead", kOlder, CStationStore::Access::Read, "Schema 0 eines älteren"},
        SchemaCase{"Newer", kNewer, CStationStore::Access::Write, "Schema 2 eines neueren"},
        SchemaCase{"NoneToRead", "", CStationStore::Access::Read,
                   "enthält keine Aufzeichnungen der Station"}),
    [](const ::testing::TestParamInfo<SchemaCase>& info) { return info.param.name; });

// A connection the server cannot be reached on, or that it refuses: the store does not
// open, says which server and why, and leaves no file behind.
struct RefusalCase {
    const char* name;
    const char* password; // in the password file; null: no password file
    const char* where;    // "socket": the test's server; "nowhere": a folder without a
                          // server; "closed": a loopback port that takes no connection
    const char* cause;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class PgStoreRefusal : public PgStoreTest, public ::testing::WithParamInterface<RefusalCase> {};

// A loopback port bound but never listening: a connection to it is refused, and no other
// program can take the port while the socket holds it.
class ClosedPort {
public:
    ClosedPort() : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nSize = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &nSize) == 0)
            m_nPort = ntohs(address.sin_port);
    }
    ~ClosedPort() { close(m_fd); }
    int Port() const { return m_nPort; }

private:
    int m_fd;
    int m_nPort = 0;
};

TEST_P(PgStoreRefusal, OpensNothingAndNamesServerAndCause) {
    const RefusalCase& c = GetParam();
    if (c.password)
        UsePassword(c.password);
    else // not the user's own ~/.pgpass either
        setenv("PGPASSFILE", m_dir.Path("none").c_str(), 1);
    ClosedPort closed;
    TempDir empty;
    std::string strConnInfo = ConnInfo();
    std::string strServer = m_server.SocketDir() + ":5432/werk";
    if (std::string(c.where) == "nowhere") {
        strConnInfo = "host=" + PgServer::Quote(empty.Path()) + " dbname=werk user=station";
        strServer = empty.Path() + ":5432/werk";
    } else if (std::string(c.where) == "closed") {
        strConnInfo = "postgresql://station@127.0.0.1:" + std::to_string(closed.Port()) + "/werk";
        strServer = "127.0.0.1:" + std::to_string(closed.Port()) + "/werk";
    }
    CPgStore store(strConnInfo, Outbox(), Process());
    EXPECT_FALSE(store.Open(CStationStore::Access::Write));
    EXPECT_NE(store.Error().find("Der PostgreSQL-Server „" + strServer + "“ " + c.cause),
              std::string::npos)
        << store.Error();
    EXPECT_EQ(store.Away(), std::string(c.where) != "socket") << store.Error();
    EXPECT_FALSE(std::filesystem::exists(Outbox()));
    EXPECT_EQ(Sql("SELECT count(*) FROM pg_namespace WHERE nspname = 'korvanto'"),
              std::vector<std::string>{"0"});
}

INSTANTIATE_TEST_SUITE_P(
    Connections, PgStoreRefusal,
    ::testing::Values(
        RefusalCase{"WrongPassword", "Kennwort-2", "socket", "hat die Anmeldung abgelehnt"},
        RefusalCase{"NoPassword", nullptr, "socket", "verlangt ein Passwort"},
        RefusalCase{"NoServerOnTheSocket", "Kennwort-1", "nowhere", "ist nicht erreichbar"},
        RefusalCase{"PortClosed", "Kennwort-1", "closed", "ist nicht erreichbar"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// What --station names: a PostgreSQL URI or libpq's keyword=value pairs name a server,
// anything else a file, also one with "=" in its name behind a folder.
TEST(PgStoreWhere, ConnectionStringsNameAServerEverythingElseAFile) {
    TempDir dir;
    const std::string strNowhere = dir.Path("kein server");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"postgresql:///werk?host=" + strNowhere, true},
        {"postgres:///werk?host=" + strNowhere, true},
        {"host=" + PgServer::Quote(strNowhere) + " dbname=werk", true},
        {"  dbname = werk host=" + PgServer::Quote(strNowhere), true},
        {dir.Path("station.sqlite"), false},
        {dir.Path("host=a.sqlite"), false},
        {dir.Path("postgresql.sqlite"), false},
    };
    for (const auto& [strWhere, bServer] : cases) {
        std::string strError;
        auto store = OpenStationStore(strWhere, dir.Path("lokal.sqlite"),
                                      CStationStore::Access::Write, Process(), strError);
        EXPECT_EQ(store == nullptr, bServer) << strWhere << ": " << strError;
        EXPECT_EQ(strError.rfind("Der PostgreSQL-Server „" + strNowhere, 0) == 0, bServer)
            << strWhere << ": " << strError;
        EXPECT_EQ(std::filesystem::exists(strWhere), !bServer) << strWhere;
    }
}

TEST(PgStorePassword, OnTheCommandLineIsSeen) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"postgresql://station:geheim@db.werk/werk", true},
        {"host=db.werk dbname=werk password=geheim", true},
        {"host=db.werk dbname=werk password='ge heim'", true},
        {"postgresql://station@db.werk/werk?password=geheim", true},
        {"postgresql://station@db.werk/werk", false},
        {"host=db.werk dbname=werk user=station passfile=/etc/werk.pgpass", false},
    };
    for (const auto& [strConnInfo, bHolds] : cases)
        EXPECT_EQ(CPgConnection::HoldsPassword(strConnInfo), bHolds) << strConnInfo;
}

} // namespace
