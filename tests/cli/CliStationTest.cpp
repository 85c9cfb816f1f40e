// korvanto-cli as a programming station, on simulated devices and a real SQLite file:
// each chip's number in its flash at its place and in its form, the records, two runs at
// once, kill -9 at any moment of a cycle, a failing port's number going to the next chip,
// the refusals before anything is sent, --repeat at a terminal with scanned board IDs.
#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <thread>

#include "tests/cli/CliPorts.h"
#include "tests/support/Sha256Sum.h"

namespace {

constexpr unsigned SERIAL_AT = 0x7FC; // the last four bytes of the flash, as u32le

// Whether a line of the text, its runs of blanks taken as one, starts with row.
bool HasRow(const std::string& text, const std::string& row) {
    for (const std::string& line : Lines(text)) {
        std::string words;
        for (const char c : line) {
            if (c != ' ' || (!words.empty() && words.back() != ' '))
                words += c;
        }
        if (words.rfind(row, 0) == 0)
            return true;
    }
    return false;
}

class CliStation : public CliPorts {
protected:
    std::string Store() const { return m_dir.Path("station.sqlite"); }

    // The jobs of a chip, numbered, on the station file.
    std::vector<std::string> Args(const std::vector<size_t>& sims,
                                  const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args = PortArgs(sims);
        const std::vector<std::string> jobs = {"--erase",     "--write",   m_strImage,
                                               "--verify",    m_strImage,  "--serial",
                                               "0x7FC:u32le", "--station", Store()};
        args.insert(args.end(), jobs.begin(), jobs.end());
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // The number in the flash of a simulated device.
    uint64_t FlashNumber(size_t nSim) const {
        const std::vector<unsigned char> flash = Flash(nSim);
        if (flash.size() < SERIAL_AT + 4)
            return 0;
        return flash[SERIAL_AT] | flash[SERIAL_AT + 1] << 8 | flash[SERIAL_AT + 2] << 16 |
               uint64_t(flash[SERIAL_AT + 3]) << 24;
    }

    // The station's records as CSV rows, each split at its commas (the tests' fields hold
    // none).
    std::vector<std::vector<std::string>> Records() const {
        const CliResult result = RunCli({"--records", "csv", "--station", Store()}, PortsEnv());
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : Lines(result.out)) {
            std::vector<std::string> fields;
            size_t start = 0;
            for (size_t end; (end = line.find(',', start)) != std::string::npos; start = end + 1)
                fields.push_back(line.substr(start, end - start));
            fields.push_back(line.substr(start));
            rows.push_back(fields);
        }
        if (!rows.empty())
            rows.erase(rows.begin()); // the header
        return rows;
    }
    enum Field { TIME, STATION, PORT, PORT_ID, IMAGE, SHA, SERIAL, BOARD, JOBS, MS, STATUS };

    void SetUp() override {
        CliPorts::SetUp();
        m_strImage = RawImage("fw.bin", 64);
    }

    std::string m_strImage;
};

// Two runs of four ports each at once: eight numbers, each once, each in its chip's flash
// at its place, little-endian; a record for each, its hash the flash's own bytes.
TEST_F(CliStation, TwoRunsAtOnceNeverTakeTheSameNumber) {
    StartSims(9);
    const CliResult first = RunPorts(Args({8}, {"--serial-start", "1000"}));
    ASSERT_EQ(first.status, 0) << first.err;
    CliProcess a(Args({0, 1, 2, 3}), PortsEnv(), CliProcess::Io::Pipes);
    CliProcess b(Args({4, 5, 6, 7}), PortsEnv(), CliProcess::Io::Pipes);
    EXPECT_EQ(a.Wait(60000), 0) << a.Err();
    EXPECT_EQ(b.Wait(60000), 0) << b.Err();
    StopSims();
    std::set<uint64_t> numbers;
    for (size_t n = 0; n < 8; ++n)
        numbers.insert(FlashNumber(n));
    EXPECT_EQ(numbers, (std::set<uint64_t>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008}));
    const auto records = Records();
    ASSERT_EQ(records.size(), 9u);
    for (size_t n = 0; n < 8; ++n) {
        const auto& record = *std::find_if(records.begin(), records.end(),
                                           [&](const auto& r) { return r[PORT] == Com(n); });
        EXPECT_EQ(record[SERIAL], std::to_string(FlashNumber(n))) << Com(n);
        EXPECT_EQ(record[STATUS], "sent");
        EXPECT_EQ(record[JOBS], "erase:sent:3;write:sent:2051;verify:sent:2051");
        EXPECT_EQ(record[IMAGE], m_strImage);
        EXPECT_EQ(record[SHA], Sha256Sum(m_dir.Path("flash" + std::to_string(n + 1) + ".bin")))
            << "the bytes sent are the flash's";
    }
}

// A port that cannot be opened gives its number back; the next chip takes it.
TEST_F(CliStation, APortThatFailsGivesItsNumberToTheNextChip) {
    StartSims(2);
    std::vector<std::string> args = {"-p", m_dir.Path("kein-geraet")};
    const std::vector<std::string> rest = Args({0}, {"--serial-start", "1000"});
    args.insert(args.end(), rest.begin(), rest.end());
    const CliResult first = RunPorts(args);
    EXPECT_EQ(first.status, 3) << first.err;
    const CliResult second = RunPorts(Args({1}));
    EXPECT_EQ(second.status, 0) << second.err;
    StopSims();
    EXPECT_EQ(FlashNumber(0), 1001u);
    EXPECT_EQ(FlashNumber(1), 1000u) << "the failed chip's number";
    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0][SERIAL], "1000");
    EXPECT_EQ(records[0][STATUS], "failed");
    EXPECT_EQ(records[0][JOBS], "erase:not_run:0;write:not_run:0;verify:not_run:0");
    EXPECT_EQ(records[2][SERIAL], "1000");
    EXPECT_EQ(records[2][STATUS], "sent");
}

// Ctrl+C in the middle of a chip: the chip is "stopped", its number goes to the next.
TEST_F(CliStation, AStoppedChipGivesItsNumberToTheNextChip) {
    StartSims(2);
    CliProcess cli(Args({0}, {"--serial-start", "70"}), PortsEnv(), CliProcess::Io::Terminal);
    ASSERT_TRUE(cli.WaitForOutput("Löschen", 30000)) << cli.Screen();
    cli.Type("\x03");
    EXPECT_EQ(cli.Wait(30000), 130) << cli.Screen();
    const CliResult next = RunPorts(Args({1}));
    EXPECT_EQ(next.status, 0) << next.err;
    StopSims();
    EXPECT_EQ(FlashNumber(1), 70u);
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][STATUS], "stopped");
    EXPECT_EQ(records[0][JOBS], "erase:stopped:3;write:not_run:0;verify:not_run:0");
}

struct RefusalCase {
    const char* pszName;
    std::vector<std::string> args; // beside the ports and the jobs; @LIST@ is a list's file
    const char* pszList;           // the list's lines
    int nStatus;
    const char* pszMessage;
};

class CliStationRefusal : public CliStation, public ::testing::WithParamInterface<RefusalCase> {};

// Refused before any port opens: the devices get nothing.
TEST_P(CliStationRefusal, SendsNothing) {
    const RefusalCase& c = GetParam();
    StartSims(2);
    const std::string strList = m_dir.WriteText("nummern.txt", c.pszList);
    std::vector<std::string> more;
    for (const std::string& arg : c.args)
        more.push_back(arg == "@LIST@" ? strList : arg);
    const CliResult result = RunPorts(Args({0, 1}, more));
    EXPECT_EQ(result.status, c.nStatus) << result.err;
    EXPECT_TRUE(Holds(result.err, c.pszMessage)) << result.err;
    EXPECT_TRUE(Holds(result.err, "Nichts wurde geöffnet oder gesendet") || c.nStatus == 2)
        << result.err;
    for (const auto& commands : StopSims())
        EXPECT_TRUE(commands.empty()) << commands.front();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliStationRefusal,
    ::testing::Values(
        RefusalCase{"ListTooShort", {"--serial-list", "@LIST@"}, "7\n", 6, "ist aufgebraucht"},
        RefusalCase{"ListEmpty", {"--serial-list", "@LIST@"}, "\n", 6, "enthält keine Nummer"},
        RefusalCase{"ListNotANumber",
                    {"--serial-list", "@LIST@"},
                    "7\nacht\n",
                    6,
                    "Zeile 2: „acht“ ist keine Nummer"},
        RefusalCase{"NoCounterYet", {}, "", 6, "hat noch keinen Zähler: --serial-start N"},
        RefusalCase{"NumberDoesNotFit",
                    {"--serial-start", "9999", "--serial", "0x7F0:dec4"},
                    "",
                    6,
                    "10000, passt nicht in die Form dec4 (höchstens 9999)"},
        RefusalCase{"PlaceOutsideTheFlash",
                    {"--serial", "0x7FE:u32le"},
                    "",
                    2,
                    "liegt nicht ganz im Flash"},
        RefusalCase{"StartWithList",
                    {"--serial-start", "5", "--serial-list", "@LIST@"},
                    "1\n",
                    2,
                    "nicht von beiden"},
        RefusalCase{"StepZero",
                    {"--serial-start", "5", "--serial-step", "0"},
                    "",
                    2,
                    "--serial-step braucht eine Zahl ab 1"},
        RefusalCase{"UnknownForm", {"--serial", "0x7F0:u24le"}, "", 2, "unbekannte Form"},
        RefusalCase{"RecordsWithJobs", {"--records", "csv"}, "", 2, "führt keine Aktion aus"},
        RefusalCase{
            "SinceWithoutRecords", {"--since", "2026-05-04"}, "", 2, "--since gehört zu --records"},
        RefusalCase{"SinceNotADate", {"--since", "gestern"}, "", 2, "--since braucht ein Datum"}),
    [](const auto& info) { return std::string(info.param.pszName); });

// The list's last number cannot serve two ports: the cycle is refused as a whole.
TEST_F(CliStation, AListThatRunsOutStopsBeforeTheCycle) {
    StartSims(3);
    const std::string strList = m_dir.WriteText("nummern.txt", "40\n41\n42\n");
    const CliResult first = RunPorts(Args({0, 1}, {"--serial-list", strList}));
    ASSERT_EQ(first.status, 0) << first.err;
    const CliResult second = RunPorts(Args({1, 2}, {"--serial-list", strList}));
    EXPECT_EQ(second.status, 6);
    EXPECT_TRUE(Holds(second.err, "Die Nummernliste „" + strList + "“ ist aufgebraucht"))
        << second.err;
    const auto commands = StopSims();
    EXPECT_TRUE(commands[2].empty());
    EXPECT_EQ(Records().size(), 2u);
}

TEST_F(CliStation, ANumberOverTheProgramIsRefusedUnlessForced) {
    StartSims(1);
    m_strImage = RawImage("voll.bin", 2048);
    const CliResult refused = RunPorts(Args({0}, {"--serial-start", "1"}));
    EXPECT_EQ(refused.status, 4);
    EXPECT_TRUE(Holds(refused.err, "„" + m_strImage +
                                       "“ hält an 0x07FC–0x07FF, wo die Seriennummer "
                                       "hinkommt, andere Bytes als 0xFF"))
        << refused.err;
    const CliResult forced = RunPorts(Args({0}, {"--serial-start", "1", "--force"}));
    EXPECT_EQ(forced.status, 0) << forced.err;
    StopSims();
    EXPECT_EQ(FlashNumber(0), 1u);
}

// At a terminal: each cycle ends with the counts and the prompt; the line a scanner types
// before Enter is the next chip's board ID; q ends the session with the table of all its
// chips.
TEST_F(CliStation, RepeatAsksForTheNextChipAndTakesTheScannedBoard) {
    StartSims(2);
    CliProcess cli(Args({0, 1}, {"--serial-start", "500", "--repeat", "--station-name", "bank-7"}),
                   PortsEnv(), CliProcess::Io::Terminal);
    const std::string strPrompt = "Nächsten Chip einsetzen und Eingabe drücken (q: Ende)";
    ASSERT_TRUE(cli.WaitForOutput(strPrompt, 60000)) << cli.Screen();
    EXPECT_TRUE(Holds(cli.Screen(), "Bisher 2 Chips: 2 gesendet, 0 Fehler; nächste Nummer 502."))
        << cli.Screen();
    cli.Type("PCB-0815\r");
    ASSERT_TRUE(cli.WaitUntil(
        [&](const std::string& screen) {
            return screen.find("nächste Nummer 504") != std::string::npos;
        },
        60000))
        << cli.Screen();
    cli.Type("q\r");
    EXPECT_EQ(cli.Wait(30000), 0) << cli.Screen();
    EXPECT_TRUE(Holds(cli.Screen(), "Alle Chips dieser Sitzung:")) << cli.Screen();
    EXPECT_TRUE(HasRow(cli.Screen(), "COM4 503 PCB-0815 gesendet gesendet gesendet 4105 "))
        << cli.Screen();
    StopSims();
    EXPECT_EQ(FlashNumber(0), 502u);
    EXPECT_EQ(FlashNumber(1), 503u);
    const auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0][BOARD], "");
    EXPECT_EQ(records[2][BOARD], "PCB-0815");
    EXPECT_EQ(records[3][BOARD], "PCB-0815");
    EXPECT_EQ(records[3][STATION], "bank-7");
}

// End of input ends the session as q does.
TEST_F(CliStation, RepeatEndsAtTheEndOfTheInput) {
    StartSims(1);
    const CliResult result = RunPorts(Args({0}, {"--serial-start", "1", "--repeat"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Holds(result.err, "Nächsten Chip einsetzen")) << result.err;
    // One port names its chip's number too.
    EXPECT_TRUE(Holds(result.err, "COM3 Nr. 1: Schreiben: 2051 von 2051 Bytes gesendet"))
        << result.err;
    EXPECT_TRUE(Holds(result.out, "Alle Chips dieser Sitzung:")) << result.out;
    StopSims();
    EXPECT_EQ(Records().size(), 1u);
}

// Whether the device's report holds the whole write and the whole verify of a numbered
// image: the chip was sent completely.
bool SentCompletely(const std::vector<std::string>& commands) {
    return std::count(commands.begin(), commands.end(), "name=write data=2048 result=ok") == 1 &&
           std::count(commands.begin(), commands.end(), "name=verify data=2048 result=ok") == 1;
}

// kill -9 at 20 moments spread over a cycle (erase, write, verify, the record): no number
// is in two chips sent completely, every such chip has its record, and after the next run
// every number up to the highest is in a record.
TEST_F(CliStation, KilledAtAnyMomentNoNumberComesTwice) {
    StartSims(1);
    const CliResult first = RunPorts(Args({0}, {"--serial-start", "1000"}));
    ASSERT_EQ(first.status, 0) << first.err;
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(RunPorts(Args({0})).status, 0);
    const auto cycle = std::chrono::steady_clock::now() - begin;
    StopSims();
    std::map<uint64_t, int> complete = {{FlashNumber(0), 1}, {1000, 1}};
    for (int n = 0; n < 20; ++n) {
        StartSims(1);
        CliProcess cli(Args({size_t(n) + 1}), PortsEnv(), CliProcess::Io::Pipes);
        std::this_thread::sleep_for(cycle * n / 19);
        cli.Signal(SIGKILL);
        cli.Wait(10000);
        const std::vector<std::string> commands = StopSims().back();
        if (SentCompletely(commands))
            ++complete[FlashNumber(n + 1)];
    }
    StartSims(1);
    const CliResult last = RunPorts(Args({21}));
    EXPECT_EQ(last.status, 0) << last.err;
    StopSims();
    ++complete[FlashNumber(21)];
    std::map<uint64_t, std::string> recorded;
    for (const auto& record : Records()) {
        if (record[STATUS] == "sent" || record[STATUS] == "interrupted") {
            EXPECT_TRUE(recorded.emplace(std::stoull(record[SERIAL]), record[STATUS]).second)
                << record[SERIAL] << " held by two records";
        }
        EXPECT_NE(record[STATUS], "running") << record[SERIAL];
    }
    for (const auto& [nNumber, nChips] : complete) {
        EXPECT_EQ(nChips, 1) << nNumber << " is in " << nChips << " chips sent completely";
        EXPECT_TRUE(recorded.count(nNumber)) << nNumber << " has no record";
    }
    for (uint64_t n = 1000; n <= recorded.rbegin()->first; ++n)
        EXPECT_TRUE(recorded.count(n)) << n << ": a gap no record explains";
}

} // namespace
