// Several ports in one run: each simulated device gets what a run on its port alone
// gives it, a failing port ends only its own part, the same device twice is refused
// before anything opens, and Ctrl+C frees every port.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "tests/cli/CliPorts.h"

namespace {

// Whether the text holds this whole line.
bool HasLine(const std::string& text, const std::string& line) {
    return Holds("\n" + text, "\n" + line + "\n");
}

// The end of a long screen, for a failure's message.
std::string Tail(const std::string& text) {
    return text.size() > 3000 ? "…" + text.substr(text.size() - 3000) : text;
}

double SecondsOf(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::vector<std::string> kEraseWriteVerify = {
    "name=erase result=ok", "name=write data=2048 result=ok", "name=verify data=2048 result=ok"};

// Four devices at once get what a fifth gets from a run on its own: the same commands,
// the same flash. Without a terminal every line names its port; the table follows.
TEST_F(CliPorts, FourDevicesGetWhatOneGetsAlone) {
    StartSims(5);
    const std::string img = RawImage("fw.bin", 2048);
    const std::vector<std::string> jobs = {"--erase", "--write", img, "--verify", img};
    CliResult alone, four;
    std::vector<std::string> args = PortArgs({4});
    args.insert(args.end(), jobs.begin(), jobs.end());
    const double dAlone = SecondsOf([&] { alone = RunPorts(args); });
    args = PortArgs({0, 1, 2, 3});
    args.insert(args.end(), jobs.begin(), jobs.end());
    const double dFour = SecondsOf([&] { four = RunPorts(args); });
    // Measured, not asserted: the machine may be busy.
    RecordProperty("seconds_one_port", std::to_string(dAlone));
    RecordProperty("seconds_four_ports", std::to_string(dFour));
    std::printf("one port %.2f s, four ports %.2f s\n", dAlone, dFour);
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(four.status, 0) << four.err;
    const auto commands = StopSims();
    ASSERT_EQ(commands[4], kEraseWriteVerify) << m_sims[4]->Report();
    for (size_t n = 0; n < 4; ++n) {
        EXPECT_EQ(commands[n], commands[4]) << m_sims[n]->Report();
        EXPECT_EQ(Flash(n), Flash(4)) << m_links[n];
        const std::string port = Com(n) + ": ";
        EXPECT_TRUE(HasLine(four.out, port + "Löschen: 3 Bytes gesendet.")) << four.out;
        EXPECT_TRUE(HasLine(four.out, port +
                                          "Vergleichen: 2051 Bytes gesendet: der Befehl und "
                                          "2048 Bytes aus " +
                                          img +
                                          " (roh, 0x0000–0x07FF). Das Ergebnis zeigt "
                                          "nur das Programmiergerät."))
            << four.out;
        EXPECT_TRUE(HasLine(four.err, port + "Schreiben: 2051 von 2051 Bytes gesendet, 100 %"))
            << four.err;
        EXPECT_TRUE(std::regex_search(four.out, std::regex("\n" + Com(n) +
                                                           " +gesendet +gesendet +gesendet +4105 "
                                                           "+[0-9]+:[0-9]{2} +0 ok\n")))
            << four.out;
    }
    EXPECT_EQ(Flash(4), TempDir::ReadFile(img));
    // A port's lines are those of the run alone, with its name before them.
    EXPECT_EQ(Lines(alone.err).size() * 4, Lines(four.err).size()) << four.err;
    EXPECT_TRUE(Holds(four.out, "\nPort"));
}

// A port that cannot be opened and one whose device goes away end their own part with
// their reports, each named by its port; the third finishes. The status is the highest,
// and the table says which port failed how.
TEST_F(CliPorts, AFailingPortEndsOnlyItsOwnRun) {
    StartSims(2, {{}, {"--exit-after", "1"}});
    const std::string img = RawImage("fw.bin", 300);
    const std::string nowhere = m_dir.Path("nowhere");
    std::vector<std::string> args = PortArgs({0, 1});
    args.insert(args.end(), {"-p", nowhere, "--erase", "--write", img, "--verify", img});
    const CliResult result = RunPorts(args);
    EXPECT_EQ(result.status, 3) << result.err;
    const auto commands = StopSims();
    EXPECT_EQ(commands[0],
              (std::vector<std::string>{"name=erase result=ok", "name=write data=300 result=ok",
                                        "name=verify data=300 result=ok"}));
    EXPECT_EQ(commands[1], std::vector<std::string>{"name=erase result=ok"});
    EXPECT_TRUE(Holds(result.err, nowhere + ": Schwerer Fehler: ")) << result.err;
    EXPECT_TRUE(Holds(result.err, Com(1) + ": Schwerer Fehler: Fehler beim Schreiben"))
        << result.err;
    EXPECT_FALSE(Holds(result.err, Com(0) + ": Schwerer Fehler")) << result.err;
    EXPECT_TRUE(HasLine(result.out, Com(1) + ": Schreiben: fehlgeschlagen (Meldung oben)."))
        << result.out;
    // Every line a port writes starts with its name, the continuation lines of its reports
    // too ("... für die \nserielle Schnittstelle bekommen!", the system's text).
    EXPECT_TRUE(HasLine(result.err, nowhere + ": serielle Schnittstelle bekommen!")) << result.err;
    for (const std::string& line : Lines(result.err)) {
        EXPECT_TRUE(line.rfind(Com(0) + ": ", 0) == 0 || line.rfind(Com(1) + ": ", 0) == 0 ||
                    line.rfind(nowhere + ": ", 0) == 0)
            << line;
    }
    const std::vector<std::pair<std::string, std::string>> rows = {
        {Com(0), " +gesendet +gesendet +gesendet +609 +[0-9:]+ +0 ok"},
        {Com(1), " +gesendet +Fehler +Fehler +3 +[0-9:]+ +1 Fehler"},
        {nowhere, " +– +– +– +0 +[0-9:]+ +3 Port nicht geöffnet"},
    };
    // A name that would make the table wider than 80 columns stands on a line of its own.
    for (const auto& [port, row] : rows)
        EXPECT_TRUE(std::regex_search(result.out, std::regex("\n" + port + "\n?" + row + "\n")))
            << port << "\n"
            << result.out;
}

// A notice nobody can answer (no terminal, no --yes) stops its own port before the lock
// bits, not the others: the second device, held up, gets its whole write after the first
// port's notice went unanswered, and then meets its own.
TEST_F(CliPorts, AnUnansweredNoticeStopsOnlyItsOwnPort) {
    StartSims(2);
    const std::string img = RawImage("big.bin", 64 * 1024);
    const pid_t held = SimPidByLink(m_links[1]);
    ASSERT_GT(held, 0);
    ASSERT_EQ(kill(held, SIGSTOP), 0);
    std::vector<std::string> args = PortArgs({0, 1});
    args.insert(args.end(), {"--force", "--write", img, "--lock"});
    CliProcess cli(args, PortsEnv(), CliProcess::Io::Pipes);
    const bool bNotice = cli.WaitForOutput(Com(0) + ": Achtung: ", 30000);
    kill(held, SIGCONT);
    ASSERT_TRUE(bNotice) << cli.Err();
    EXPECT_EQ(cli.Wait(60000), 5) << cli.Err();
    EXPECT_TRUE(Holds(cli.Err(), Com(1) + ": Achtung: ")) << cli.Err();
    for (size_t n = 0; n < 2; ++n) {
        EXPECT_TRUE(HasLine(cli.Out(), Com(n) + ": Schreibschutz: abgebrochen.")) << cli.Out();
        EXPECT_TRUE(std::regex_search(cli.Out(), std::regex("\n" + Com(n) +
                                                            " +gesendet +abgebrochen +65539 "
                                                            "+[0-9:]+ +5 Hinweis unbeantwortet\n")))
            << cli.Out();
    }
    // The flash holds 2048 bytes; the rest of the stream is counted as dropped.
    const std::vector<std::string> written = {"name=write data=2048 dropped=63488 result=ok"};
    for (const auto& commands : StopSims())
        EXPECT_EQ(commands, written);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> ports; // @LINK@ the link to the device (COM2's), @DEV@ the device
    const char* error;
};

// Cases are named by their name alone.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class CliPortRefusal : public CliTest, public ::testing::WithParamInterface<RefusalCase> {};

// Two runs on one device would mix their bytes: refused as a usage error before
// anything opens; the device hears nothing and no lock file appears.
TEST_P(CliPortRefusal, OneDeviceTwiceIsAUsageError) {
    const RefusalCase& c = GetParam();
    StartSim();
    std::vector<std::string> args;
    for (const std::string& port : c.ports) {
        args.push_back("-p");
        args.push_back(Fill(port, {{"LINK", m_link}, {"DEV", Device()}}));
    }
    args.push_back("--erase");
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.err, "korvanto-cli: " + Fill(c.error, {{"LINK", m_link}, {"DEV", Device()}}) +
                              "\nkorvanto-cli --help zeigt die Optionen.\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(LockFile()));
    EXPECT_EQ(StopSim(), std::vector<std::string>{}) << m_sim->Report();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliPortRefusal,
    ::testing::Values(
        RefusalCase{
            "SamePortTwice", {"COM2", "COM7", "COM2"}, "der Port „COM2“ ist zweimal angegeben"},
        RefusalCase{"ComNameAndTheDeviceItNames",
                    {"COM2", "@DEV@"},
                    "„COM2“ und „@DEV@“ sind dasselbe Gerät; jedes Gerät nur einmal angeben"},
        RefusalCase{"LinkAndItsTarget",
                    {"@LINK@", "@DEV@"},
                    "„@LINK@“ und „@DEV@“ sind dasselbe Gerät; jedes Gerät nur einmal angeben"},
        RefusalCase{"ComNameInTwoCases",
                    {"com2", "COM2"},
                    "„com2“ und „COM2“ sind dasselbe Gerät; jedes Gerät nur einmal angeben"}),
    [](const auto& info) { return std::string(info.param.name); });

// The last byte count a port's row showed for the write, 0 while none.
unsigned long RowShown(const std::string& screen, const std::string& port) {
    const std::string row = port + ": Schreiben: ";
    const size_t at = screen.rfind(row);
    if (at == std::string::npos)
        return 0;
    return std::strtoul(screen.c_str() + at + row.size(), nullptr, 10);
}

} // namespace

// On a terminal each port has a row, redrawn in place while the other rows stay: the
// cursor goes up to it and back. Ctrl+C during both writes (the devices held up) stops
// both: each job ends, each port is closed and its lock file gone, each device got a
// cut-off stream, and the table says where each stood. bHeldToTheEnd: the devices stay
// held up until the program has ended, so that neither write gets on by itself.
void CliPorts::CtrlCDuringBothWrites(bool bHeldToTheEnd) {
    StartSims(2);
    const std::string img = RawImage("big.bin", 64 * 1024);
    std::vector<pid_t> pids;
    for (const std::string& link : m_links) {
        pids.push_back(SimPidByLink(link));
        ASSERT_GT(pids.back(), 0);
        ASSERT_EQ(kill(pids.back(), SIGSTOP), 0);
    }
    std::vector<std::string> args = PortArgs({0, 1});
    args.insert(args.end(), {"--force", "--write", img, "--lock", "--yes"});
    CliProcess cli(args, PortsEnv(), CliProcess::Io::Terminal);
    const auto bothShown = [&](const std::string& screen) {
        const unsigned long n0 = RowShown(screen, Com(0)), n1 = RowShown(screen, Com(1));
        return n0 >= 1000 && n1 >= 1000 ? n0 + n1 : 0;
    };
    const bool bWriting =
        bHeldToTheEnd
            ? WaitUntilHeldUp(cli, bothShown, 30000)
            : cli.WaitUntil([&](const std::string& screen) { return bothShown(screen) != 0; },
                            30000);
    for (const std::string& link : m_links)
        EXPECT_TRUE(std::filesystem::exists(LockFileOf(link))) << link;
    cli.Type("\x03");
    if (!bHeldToTheEnd) {
        for (const pid_t pid : pids)
            kill(pid, SIGCONT);
    }
    ASSERT_TRUE(bWriting) << Tail(cli.Screen());
    const int nStatus = cli.Wait(60000);
    if (bHeldToTheEnd) {
        for (const pid_t pid : pids) {
            EXPECT_TRUE(IsStopped(pid)) << "a device went on before the program ended";
            kill(pid, SIGCONT);
        }
    }
    EXPECT_EQ(nStatus, 130) << Tail(cli.Screen());
    const std::string& screen = cli.Screen();
    // Row 1 of 2 is one line up from below the rows, row 0 two.
    EXPECT_TRUE(Holds(screen, "\x1b[2A\r" + Com(0) + ": Schreiben: ")) << Tail(screen);
    EXPECT_TRUE(Holds(screen, "\x1b[1A\r" + Com(1) + ": Schreiben: ")) << Tail(screen);
    EXPECT_TRUE(Holds(screen, "die Ports sind wieder frei")) << Tail(screen);
    for (size_t n = 0; n < m_links.size(); ++n) {
        EXPECT_FALSE(std::filesystem::exists(LockFileOf(m_links[n]))) << m_links[n];
        EXPECT_TRUE(std::regex_search(screen, std::regex("\n" + Com(n) +
                                                         " +abgebrochen +– +[0-9]+ +[0-9:]+ "
                                                         "+130 abgebrochen\r?\n")))
            << Tail(screen);
    }
    for (auto& sim : m_sims)
        EXPECT_TRUE(sim->WaitFor("CMD n=1", 30000)) << sim->Report();
    for (const auto& commands : StopSims()) {
        ASSERT_EQ(commands.size(), 1u) << "the lock bits were sent";
        unsigned long nData = 0, nDropped = 0;
        ASSERT_GE(
            std::sscanf(commands[0].c_str(), "name=write data=%lu dropped=%lu", &nData, &nDropped),
            1)
            << commands[0];
        EXPECT_LT(nData + nDropped, 64u * 1024u) << "the stream was not cut off";
    }
}

namespace {

TEST_F(CliPorts, CtrlCStopsEveryPortAndFreesIt) {
    CtrlCDuringBothWrites(false);
}

// Both writes held up by their devices (their readers stopped) end when Ctrl+C comes.
TEST_F(CliPorts, CtrlCEndsTheWritesTheDevicesHoldUp) {
    CtrlCDuringBothWrites(true);
}

} // namespace
