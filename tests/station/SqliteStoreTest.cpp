// The station's store on a real SQLite file: the counter and the list, numbers given
// back and kept, chips left running by a program that ended, several processes at once,
// processes killed at any moment, and the records read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <set>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "station/CStationStore.h"
#include "tests/support/TempDir.h"

namespace {

// kill with signal 0 sends nothing and only tests the pid; EPERM means the process exists but
// belongs to another user, so it still counts as running.
bool Running(int64_t nPid) {
    return kill(static_cast<pid_t>(nPid), 0) == 0 || errno == EPERM;
}

// The station as this test process: the station name, its own pid, and Running as the probe for
// whether a pid still lives.
CStationProcess Me() {
    return {"werkbank", getpid(), Running};
}

// An empty start means "go on from the stored counter", as the tests that pass std::nullopt show;
// the default bound 9999 matches the four-digit decimal form named here.
CNumberSource Counter(std::optional<uint64_t> start, uint64_t nStep = 1, uint64_t nMax = 9999) {
    CNumberSource source;
    source.eKind = CNumberSource::Kind::Counter;
    source.start = start;
    source.nStep = nStep;
    source.nMax = nMax;
    source.strForm = "dec4";
    return source;
}

// The list file's name is what the used-up message quotes; 65535 is the largest number the form
// u16le accepts here.
CNumberSource List(std::vector<uint64_t> numbers) {
    CNumberSource source;
    source.eKind = CNumberSource::Kind::List;
    source.list = std::move(numbers);
    source.strListFile = "nummern.txt";
    source.strForm = "u16le";
    source.nMax = 65535;
    return source;
}

class StoreTest : public ::testing::Test {
protected:
    // Opens for writing as the given process and sets the numbers; failures become test failures
    // with the store's text, but the store is still returned so later steps see its Error.
    std::unique_ptr<CStationStore> Open(const CNumberSource& source,
                                        const CStationProcess& process = Me()) {
        std::string strError;
        auto store = OpenStationStore(m_strFile, CStationStore::Access::Write, process, strError);
        EXPECT_TRUE(store) << strError;
        if (store) {
            EXPECT_TRUE(store->SetNumbers(source)) << store->Error();
        }
        return store;
    }

    // nChips chips of one cycle, on ports P0, P1, ...
    static std::vector<CChipRecord> Cycle(size_t nChips) {
        std::vector<CChipRecord> chips(nChips);
        for (size_t n = 0; n < nChips; ++n) {
            chips[n].strTime = "2026-05-04T09:00:00.000Z";
            chips[n].strStation = "werkbank";
            chips[n].strPort = "P" + std::to_string(n);
        }
        return chips;
    }

    // A chip without a number shows as 0, so runs with and without numbers compare as plain
    // vectors.
    static std::vector<uint64_t> Serials(const std::vector<CChipRecord>& chips) {
        std::vector<uint64_t> serials;
        for (const CChipRecord& chip : chips)
            serials.push_back(chip.serial.value_or(0));
        return serials;
    }

    // Takes numbers for nChips and ends each chip with its status.
    static std::vector<uint64_t> Run(CStationStore& store, std::vector<const char*> statuses) {
        // BeginChips gives each chip its number (read back below by Serials); statuses are set
        // only afterwards, so FinishChip receives each chip's outcome.
        std::vector<CChipRecord> chips = Cycle(statuses.size());
        // The second argument is a per-chip callback; the hash test shows it runs with the chip's
        // number already set.
        EXPECT_TRUE(store.BeginChips(chips, nullptr)) << store.Error();
        for (size_t n = 0; n < chips.size(); ++n) {
            chips[n].strStatus = statuses[n];
            EXPECT_TRUE(store.FinishChip(chips[n])) << store.Error();
        }
        return Serials(chips);
    }

    // Opens its own read-only store for each call, so it sees what other handles and child
    // processes have written; an empty strSince reads every record, in the order the chips were
    // begun.
    std::vector<CChipRecord> Records(const std::string& strSince = "") {
        std::string strError;
        auto store = OpenStationStore(m_strFile, CStationStore::Access::Read, Me(), strError);
        std::vector<CChipRecord> records;
        EXPECT_TRUE(store) << strError;
        if (store) {
            EXPECT_TRUE(store->ReadRecords(
                strSince, [&records](const CChipRecord& record) { records.push_back(record); }));
        }
        return records;
    }

    // Each test gets a fresh temporary folder, so every test starts with no store file.
    TempDir m_dir;
    std::string m_strFile = m_dir.Path("daten/station.sqlite");
};

const char* const SENT = CChipRecord::SENT;
const char* const FAILED = CChipRecord::FAILED;
const char* const STOPPED = CChipRecord::STOPPED;

// Start 1000 for four chips gives 1000 to 1003; an empty start continues at 1004; step 10 from
// 1006 gives 1006 and 1016, since a new step does not rewind; an explicit start of 2000, above
// every used number, is accepted with step 5.
TEST_F(StoreTest, TheCounterGoesOnWhereTheLastRunStopped) {
    EXPECT_EQ(Run(*Open(Counter(1000)), {SENT, SENT, SENT, SENT}),
              (std::vector<uint64_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(Run(*Open(Counter(std::nullopt)), {SENT, SENT}), (std::vector<uint64_t>{1004, 1005}));
    EXPECT_EQ(Run(*Open(Counter(std::nullopt, 10)), {SENT, SENT}),
              (std::vector<uint64_t>{1006, 1016}));
    EXPECT_EQ(Run(*Open(Counter(2000, 5)), {SENT, SENT}), (std::vector<uint64_t>{2000, 2005}));
}

TEST_F(StoreTest, AStartAtOrBelowAUsedNumberIsRefused) {
    Run(*Open(Counter(1000)), {SENT, SENT, SENT, SENT});
    // After the first run the highest used number is 1003, so every start up to 1003 is refused
    // and the message names 1003. The one accepted start comes last, and it takes no number, so
    // each case sees the same state.
    const std::pair<uint64_t, bool> cases[] = {
        {1000, false}, {1003, false}, {999, false}, {1, false}, {1004, true}};
    for (const auto& [nStart, bAllowed] : cases) {
        std::string strError;
        auto store = OpenStationStore(m_strFile, CStationStore::Access::Write, Me(), strError);
        ASSERT_TRUE(store) << strError;
        EXPECT_EQ(store->SetNumbers(Counter(nStart)), bAllowed) << nStart;
        if (!bAllowed) {
            EXPECT_NE(store->Error().find("die Nummer 1003 schon vergeben"), std::string::npos)
                << store->Error();
        }
    }
}

// On a fresh file there is no stored counter to go on from, so an empty start is refused and the
// message points at the --serial-start option.
TEST_F(StoreTest, ANewCounterNeedsAStart) {
    std::string strError;
    auto store = OpenStationStore(m_strFile, CStationStore::Access::Write, Me(), strError);
    ASSERT_TRUE(store) << strError;
    EXPECT_FALSE(store->SetNumbers(Counter(std::nullopt)));
    EXPECT_NE(store->Error().find("--serial-start"), std::string::npos) << store->Error();
}

// The next number as a cycle's counts show it: taken by nobody meanwhile.
std::optional<uint64_t> Next(CStationStore& store) {
    // PeekNumber reports an empty value when nothing is left to give, as the used-up list shows.
    std::optional<uint64_t> next;
    EXPECT_TRUE(store.PeekNumber(next)) << store.Error();
    return next;
}

// Stopped and failed chips give back 1000 and 1001, so the next number shown is 1000, and twice,
// since peeking takes nothing. The next run reuses 1000 and 1001 and then takes 1003 from the
// counter, because 1002 was sent and stays held.
TEST_F(StoreTest, AChipThatFailedOrWasStoppedGivesItsNumberToTheNext) {
    auto store = Open(Counter(1000));
    EXPECT_EQ(Next(*store), 1000u);
    EXPECT_EQ(Run(*store, {STOPPED, FAILED, SENT}), (std::vector<uint64_t>{1000, 1001, 1002}));
    EXPECT_EQ(Next(*store), 1000u);
    EXPECT_EQ(Next(*store), 1000u) << "looking takes nothing";
    EXPECT_EQ(Run(*store, {SENT, SENT, SENT}), (std::vector<uint64_t>{1000, 1001, 1003}));
    // A later run takes a number given back before the counter's next.
    Run(*store, {FAILED});
    // The failed chip above took 1004 and gave it back, so a new store gets 1004 first and then
    // 1005 from the counter.
    EXPECT_EQ(Run(*Open(Counter(std::nullopt)), {SENT, SENT}), (std::vector<uint64_t>{1004, 1005}));
}

TEST_F(StoreTest, ANumberThatDoesNotFitTheFormIsRefusedAndNothingIsWritten) {
    // With the bound 9999, starting at 9998 leaves room for exactly two numbers.
    auto store = Open(Counter(9998));
    EXPECT_EQ(Run(*store, {SENT}), (std::vector<uint64_t>{9998}));
    std::vector<CChipRecord> chips = Cycle(2);
    // Two chips would need 9999 and 10000; 10000 exceeds the form's bound, so the whole cycle is
    // refused, 9999 is returned and no record is written.
    EXPECT_FALSE(store->BeginChips(chips, nullptr));
    EXPECT_NE(store->Error().find("10000, passt nicht in die Form dec4 (höchstens 9999)"),
              std::string::npos)
        << store->Error();
    EXPECT_EQ(Records().size(), 1u) << "9999 was taken and given back with the refusal";
    EXPECT_EQ(Run(*store, {SENT}), (std::vector<uint64_t>{9999}));
}

// List 70, 3, 500, 41: 70 is sent and 3 fails and is given back, so the next run takes 3 again.
TEST_F(StoreTest, AListGivesItsNumbersInItsOrderEachOnce) {
    auto store = Open(List({70, 3, 500, 41}));
    EXPECT_EQ(Run(*store, {SENT, FAILED}), (std::vector<uint64_t>{70, 3}));
    EXPECT_EQ(Run(*store, {SENT}), (std::vector<uint64_t>{3}));
    // The next run on the same list goes on with what is free.
    auto next = Open(List({70, 3, 500, 41}));
    std::vector<CChipRecord> chips = Cycle(3);
    EXPECT_FALSE(next->BeginChips(chips, nullptr)) << "three chips, two numbers left";
    EXPECT_NE(next->Error().find("„nummern.txt“ ist aufgebraucht"), std::string::npos)
        << next->Error();
    EXPECT_EQ(Records().size(), 3u);
    EXPECT_EQ(Next(*next), 500u);
    EXPECT_EQ(Run(*next, {SENT, SENT}), (std::vector<uint64_t>{500, 41}));
    EXPECT_EQ(Next(*next), std::nullopt) << "the list is used up";
}

// 65536 is one above the u16le bound, so the list is refused when it is set, before any chip
// begins.
TEST_F(StoreTest, AListNumberThatDoesNotFitTheFormIsRefusedBeforeAnyChip) {
    std::string strError;
    auto store = OpenStationStore(m_strFile, CStationStore::Access::Write, Me(), strError);
    ASSERT_TRUE(store) << strError;
    EXPECT_FALSE(store->SetNumbers(List({1, 65536, 2})));
    EXPECT_NE(store->Error().find("65536 passt nicht in die Form u16le"), std::string::npos)
        << store->Error();
}

// The counter stands at 1001 after the first run; the list then sends 1001 and 1002, so the
// counter moves past them and gives 1003 and 1004.
TEST_F(StoreTest, TheCounterPassesOverNumbersThatAListHasUsed) {
    EXPECT_EQ(Run(*Open(Counter(1000)), {SENT}), (std::vector<uint64_t>{1000}));
    Run(*Open(List({1001, 1002})), {SENT, SENT});
    EXPECT_EQ(Run(*Open(Counter(std::nullopt)), {SENT, SENT}), (std::vector<uint64_t>{1003, 1004}));
}

TEST_F(StoreTest, TheHashDependingOnTheNumberIsWrittenWithIt) {
    auto store = Open(Counter(7));
    std::vector<CChipRecord> chips = Cycle(2);
    // The callback builds the hash from the chip's number, so the number must be set before the
    // callback runs; start 7 makes the second chip 8.
    ASSERT_TRUE(store->BeginChips(chips, [](CChipRecord& chip) {
        chip.strImageSha256 = "hash-of-" + std::to_string(*chip.serial);
    }));
    const std::vector<CChipRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].strImageSha256, "hash-of-8");
    // Only BeginChips ran, so the stored record carries the callback's hash and the running
    // status.
    EXPECT_EQ(records[1].strStatus, CChipRecord::RUNNING);
}

// A process that has ended: its pid is free.
int64_t EndedProcess() {
    // The child exits at once and waitpid reaps it, so its pid names no live process and Running
    // reports false for it.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// Three stores each begin one chip and never finish it; the chips take 1000, 1001 and 1002, and
// the next run on this station gets 1003, since an interrupted chip keeps its number.
TEST_F(StoreTest, AChipLeftRunningByAnEndedProgramIsInterruptedAndKeepsItsNumber) {
    const CStationProcess ended{"werkbank", EndedProcess(), Running};
    // getppid is the process that started this test, which is still alive.
    const CStationProcess alive{"werkbank", getppid(), Running};
    const CStationProcess elsewhere{"andere-werkbank", EndedProcess(), Running};
    // Only sets the start; the store handle is dropped at once.
    Open(Counter(1000));
    for (const CStationProcess& process : {ended, alive, elsewhere}) {
        auto store = Open(Counter(std::nullopt), process);
        std::vector<CChipRecord> chips = Cycle(1);
        ASSERT_TRUE(store->BeginChips(chips, nullptr)) << store->Error();
    }
    // The next run on this host.
    EXPECT_EQ(Run(*Open(Counter(std::nullopt)), {SENT}), (std::vector<uint64_t>{1003}));
    const std::vector<CChipRecord> records = Records();
    ASSERT_EQ(records.size(), 4u);
    // Left by an ended pid of this station's name, so the next open marks the chip interrupted.
    EXPECT_EQ(records[0].strStatus, CChipRecord::INTERRUPTED);
    EXPECT_EQ(records[1].strStatus, CChipRecord::RUNNING) << "its program still runs";
    // A different station name keeps its chip running even though that pid has ended.
    EXPECT_EQ(records[2].strStatus, CChipRecord::RUNNING) << "another host's program";
}

// From a list, where nothing but the chips' own records tell which numbers are taken.
TEST_F(StoreTest, AListNumberHeldByARunningOrInterruptedChipIsNotTakenAgain) {
    // The ended process takes 5 (interrupted later) and the live one takes 6 (still running); the
    // next run passes over both and gets 7.
    const CStationProcess ended{"werkbank", EndedProcess(), Running};
    const CStationProcess alive{"werkbank", getppid(), Running};
    for (const CStationProcess& process : {ended, alive}) {
        auto store = Open(List({5, 6, 7}), process);
        std::vector<CChipRecord> chips = Cycle(1);
        ASSERT_TRUE(store->BeginChips(chips, nullptr)) << store->Error();
    }
    EXPECT_EQ(Run(*Open(List({5, 6, 7})), {SENT}), (std::vector<uint64_t>{7}));
}

// The two chips' times fall just before and exactly at the start of the day passed to Records
// below, so the filter keeps only the second; without a filter both come back.
TEST_F(StoreTest, RecordsComeBackWithTheirJobsAndSince) {
    auto store = Open(Counter(1));
    std::vector<CChipRecord> chips = Cycle(2);
    chips[0].strTime = "2026-05-03T23:59:59.999Z";
    chips[1].strTime = "2026-05-04T00:00:00.000Z";
    chips[1].strPortId = "/dev/serial/by-id/usb-x";
    chips[1].strImage = "blink.hex";
    ASSERT_TRUE(store->BeginChips(chips, nullptr));
    // Fields set only at finish (status, board, duration, jobs) must be stored by FinishChip and
    // read back with the record.
    chips[1].strStatus = SENT;
    chips[1].strBoard = "PCB-0815";
    chips[1].nDurationMs = 35012;
    chips[1].jobs = {{"erase", "sent", 3}, {"write", "sent", 2051}, {"verify", "sent", 2051}};
    ASSERT_TRUE(store->FinishChip(chips[1]));
    const std::vector<CChipRecord> records = Records("2026-05-04");
    ASSERT_EQ(records.size(), 1u);
    const CChipRecord& record = records[0];
    EXPECT_EQ(record.strTime, chips[1].strTime);
    EXPECT_EQ(record.strPort, "P1");
    EXPECT_EQ(record.strPortId, "/dev/serial/by-id/usb-x");
    EXPECT_EQ(record.strImage, "blink.hex");
    // Start 1 gives the first chip 1 and the second 2.
    EXPECT_EQ(record.serial, std::optional<uint64_t>(2));
    EXPECT_EQ(record.strBoard, "PCB-0815");
    EXPECT_EQ(record.nDurationMs, 35012);
    EXPECT_EQ(record.strStatus, SENT);
    ASSERT_EQ(record.jobs.size(), 3u);
    EXPECT_EQ(record.jobs[2].strName, "verify");
    EXPECT_EQ(record.jobs[2].nBytes, 2051u);
    EXPECT_EQ(Records().size(), 2u);
}

TEST_F(StoreTest, WithoutNumbersTheChipsAreRecordedWithoutOne) {
    // A default number source gives no numbers, so each record is written with an empty serial.
    auto store = Open(CNumberSource());
    Run(*store, {SENT, FAILED});
    const std::vector<CChipRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].serial);
    EXPECT_EQ(records[1].strStatus, FAILED);
}

TEST_F(StoreTest, AFileThatIsNoStationIsRefusedWithItsName) {
    // A 4096-byte text file is not an SQLite database, so opening it must fail in both modes.
    const std::string strText = m_dir.WriteText("notiz.txt", std::string(4096, 'x'));
    const std::string strNewer = m_dir.Path("neuer.sqlite");
    {
        std::string strError;
        // The store is a temporary, closed at the end of this statement, before the raw connection
        // below raises the schema version to 2.
        ASSERT_TRUE(OpenStationStore(strNewer, CStationStore::Access::Write, Me(), strError));
        sqlite3* db = nullptr;
        sqlite3_open(strNewer.c_str(), &db);
        sqlite3_exec(db, "UPDATE station_schema SET version = 2", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const std::tuple<std::string, CStationStore::Access, const char*> cases[] = {
        {strText, CStationStore::Access::Write, "keine Datenbank der Station"},
        {strText, CStationStore::Access::Read, "keine Datenbank der Station"},
        {strNewer, CStationStore::Access::Write, "neueren Version (Schema 2"},
        {strNewer, CStationStore::Access::Read, "neueren Version (Schema 2"},
        {m_dir.Path("fehlt.sqlite"), CStationStore::Access::Read, "lässt sich nicht öffnen"},
        {m_dir.Path(""), CStationStore::Access::Write, "lässt sich nicht öffnen"},
    };
    // Every refusal must quote the path inside the quote marks and give its reason.
    for (const auto& [strPath, eAccess, pszReason] : cases) {
        std::string strError;
        EXPECT_FALSE(OpenStationStore(strPath, eAccess, Me(), strError)) << strPath;
        EXPECT_NE(strError.find("„" + strPath + "“"), std::string::npos) << strError;
        EXPECT_NE(strError.find(pszReason), std::string::npos) << strError;
    }
}

// The numbers that chips hold, each once, and every number from the start up to the
// highest either held by a chip, given back (in the spare table) or never handed out
// past the counter: no gap the records do not explain.
void ExpectNumbersAccountedFor(const std::string& strFile, uint64_t nStart) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(strFile.c_str(), &db), SQLITE_OK);
    // Collects the first column of every row as integers; a query that fails to prepare yields no
    // rows.
    auto column = [db](const char* pszSql) {
        std::vector<int64_t> values;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, pszSql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            values.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        return values;
    };
    // Every integrity_check row other than 'ok' is a problem, so zero such rows means the file is
    // whole.
    EXPECT_EQ(column("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"),
              std::vector<int64_t>{0});
    // Sent, interrupted and running chips hold their numbers; failed and stopped ones gave them
    // back.
    const std::vector<int64_t> held =
        column("SELECT serial FROM chips WHERE status IN ('sent', 'interrupted', 'running')");
    // A duplicate shows as a set smaller than the list.
    EXPECT_EQ(std::set<int64_t>(held.begin(), held.end()).size(), held.size());
    std::set<int64_t> accounted(held.begin(), held.end());
    // insert fails when a spare number is already held by a chip.
    for (const int64_t n : column("SELECT serial FROM spare"))
        EXPECT_TRUE(accounted.insert(n).second) << n << " is held and spare";
    // The counter table has one row, and next is the first number never handed out; every number
    // from nStart up to next minus one must be held or spare.
    const std::vector<int64_t> next = column("SELECT next FROM counter");
    ASSERT_EQ(next.size(), 1u);
    for (int64_t n = int64_t(nStart); n < next[0]; ++n)
        EXPECT_TRUE(accounted.count(n)) << n << " is in no record and not spare";
    sqlite3_close(db);
}

// Children that each run cycles of four chips on one store; the last chip of each cycle
// fails and gives its number back.
pid_t StartStation(const std::string& strFile, int nCycles) {
    // The parent gets the child's pid back at once. The child never returns: it ends through
    // _exit, which skips destructors and exit handlers, with 1 if opening or setting numbers
    // fails, 2 if BeginChips fails, 3 if FinishChip fails, and 0 when done.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::string strError;
    auto store = OpenStationStore(strFile, CStationStore::Access::Write,
                                  {"werkbank", getpid(), Running}, strError);
    if (!store || !store->SetNumbers(Counter(std::nullopt, 1, 999999)))
        _exit(1);
    // With nCycles -1 the loop does not end on its own, so the child runs until it is killed.
    for (int n = 0; n != nCycles; ++n) {
        std::vector<CChipRecord> chips(4);
        if (!store->BeginChips(chips, nullptr))
            _exit(2);
        for (size_t i = 0; i < chips.size(); ++i) {
            chips[i].strStatus = i == 3 ? FAILED : SENT;
            if (!store->FinishChip(chips[i]))
                _exit(3);
        }
    }
    _exit(0);
}

// Three children, eight cycles each, three sent chips per four-chip cycle: 3 times 8 times 3 gives
// 72 distinct sent numbers.
TEST_F(StoreTest, ProcessesAtOnceNeverTakeTheSameNumber) {
    Open(Counter(1000, 1, 999999));
    std::vector<pid_t> children;
    for (int n = 0; n < 3; ++n)
        children.push_back(StartStation(m_strFile, 8));
    for (const pid_t pid : children) {
        int nStatus = -1;
        waitpid(pid, &nStatus, 0);
        // Zero is the raw wait status of a child that called _exit(0).
        EXPECT_EQ(nStatus, 0);
    }
    std::set<uint64_t> sent;
    for (const CChipRecord& record : Records()) {
        if (record.strStatus == SENT) {
            EXPECT_TRUE(sent.insert(*record.serial).second) << *record.serial << " twice";
        }
    }
    EXPECT_EQ(sent.size(), 3u * 8 * 3);
    ExpectNumbersAccountedFor(m_strFile, 1000);
}

TEST_F(StoreTest, AProcessKilledAtAnyMomentLeavesNoNumberTwiceAndNoGapUnexplained) {
    Open(Counter(1000, 1, 999999));
    // A fixed seed repeats the same kill delays on every run.
    std::mt19937 random(33);
    for (int n = 0; n < 20; ++n) {
        const pid_t pid = StartStation(m_strFile, -1);
        // Waits 1 ms plus up to just under 40 ms, so the kill lands at varying points within
        // opening, taking or finishing.
        usleep(1000 + random() % 40000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ExpectNumbersAccountedFor(m_strFile, 1000);
    // The next run marks what the killed ones left running, and goes on.
    Run(*Open(Counter(std::nullopt, 1, 999999)), {SENT});
    for (const CChipRecord& record : Records())
        EXPECT_NE(record.strStatus, CChipRecord::RUNNING);
    ExpectNumbersAccountedFor(m_strFile, 1000);
}

} // namespace
