// What a person sees and types: the progress line on a terminal and on a pipe, the
// lock-bits notice, and stopping a run with Ctrl+C or a request to end.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "tests/cli/CliTestSupport.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

using CliScreen = CliTest;

// On a terminal the line is redrawn in place: the job's name, the bytes sent of its
// total, the percentage and the time left at 120 bytes a second, then its last state.
TEST_F(CliScreen, ProgressLineMovesOnATerminal) {
    StartSim();
    CliProcess cli({"--blank"}, Env(), CliProcess::Io::Terminal);
    EXPECT_EQ(cli.Wait(60000), 0) << cli.Screen();
    const std::string& screen = cli.Screen();
    const size_t nFirst = screen.find("\rLeer-Test: ");
    ASSERT_NE(nFirst, std::string::npos) << screen;
    unsigned long nSent = 0;
    int nPercent = 0, nSecondsLeft = 0;
    ASSERT_EQ(std::sscanf(screen.c_str() + nFirst,
                          "\rLeer-Test: %lu von 2051 Bytes gesendet, %d %%, noch 0:%d", &nSent,
                          &nPercent, &nSecondsLeft),
              3)
        << screen;
    EXPECT_EQ(nSent, 0u) << "drawn before the frame went out";
    EXPECT_EQ(nPercent, 0);
    EXPECT_EQ(nSecondsLeft, 18) << "2051 bytes left at 120 bytes a second";
    EXPECT_GE(Count(screen, "\rLeer-Test: "), 3u) << screen;
    EXPECT_TRUE(Holds(screen, "\rLeer-Test: 2051 von 2051 Bytes gesendet, 100 %")) << screen;
    EXPECT_TRUE(Holds(screen, "Leer-Test: 2051 Bytes gesendet.")) << screen;
    StopSim();
}

// A log or a pipe gets one line per job, its last state, and no redrawing.
TEST_F(CliScreen, OnlyAFinalLinePerJobOnAPipe) {
    StartSim();
    const std::string img = RawImage("blink.bin", 67);
    const CliResult result = Run({"--erase", "--write", img});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Löschen: 3 von 3 Bytes gesendet, 100 %\n"
                          "Schreiben: 70 von 70 Bytes gesendet, 100 %\n");
    StopSim();
}

// A job that waits after its frame counts its bytes as well: all of them are sent while it
// waits, and the line says how long the pause still lasts.
TEST_F(CliScreen, EraseShowsItsBytesSentAndThePauseLeft) {
    StartSim();
    CliProcess cli({"--erase"}, Env(), CliProcess::Io::Terminal);
    EXPECT_EQ(cli.Wait(60000), 0) << cli.Screen();
    EXPECT_TRUE(Holds(cli.Screen(), "\rLöschen: 3 von 3 Bytes gesendet, 100 %, Pause noch 0:01"))
        << cli.Screen();
    EXPECT_FALSE(Holds(cli.Screen(), "Löschen: 3 von 3 Bytes gesendet, 0 %")) << cli.Screen();
    StopSim();
}

// Ctrl+C in the pause after a job's last byte: the job's bytes went out whole, and both
// its summary and the run's last word say so; the pause still runs to its end, and no
// job follows. The program is held (SIGSTOP) as soon as the pause shows, so that the key
// comes within it; a run whose pause was over by then is tried again.
TEST_F(CliScreen, CtrlCInThePauseSaysTheBytesWereSent) {
    for (int nTry = 0; nTry < 5; ++nTry) {
        StartSim();
        CliProcess cli({"--erase", "--lock", "--yes"}, Env(), CliProcess::Io::Terminal);
        ASSERT_TRUE(cli.WaitForOutput("Pause noch", 30000)) << cli.Screen();
        ASSERT_EQ(kill(cli.Pid(), SIGSTOP), 0);
        if (cli.WaitForOutput("Löschen: 3 Bytes gesendet.", 300)) {
            kill(cli.Pid(), SIGCONT);
            cli.Wait(60000);
            StopSim();
            continue;
        }
        cli.Type("\x03");
        ASSERT_EQ(kill(cli.Pid(), SIGCONT), 0);
        EXPECT_EQ(cli.Wait(60000), 130) << cli.Screen();
        EXPECT_TRUE(Holds(cli.Screen(), "Löschen: 3 Bytes gesendet, abgebrochen in der Pause "
                                        "danach (sie lief noch zu Ende)."))
            << cli.Screen();
        EXPECT_TRUE(Holds(cli.Screen(), "Der laufende Auftrag hatte alle seine Bytes gesendet"))
            << cli.Screen();
        EXPECT_EQ(StopSim(), std::vector<std::string>{"name=erase result=ok"});
        return;
    }
    FAIL() << "the key never came within the pause";
}

TEST_F(CliScreen, QuietShowsNothingButReports) {
    StartSim();
    const CliResult quiet = Run({"-q", "--erase"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
    StopSim();
    const CliResult failed = RunCli({"--quiet", "--erase"}, {"KORVANTO_COM2=/nonexistent"});
    EXPECT_EQ(failed.status, 3);
    EXPECT_TRUE(Holds(failed.err, "Schwerer Fehler: ")) << failed.err;
}

const char kNotice[] = "Achtung: Für das Beschreiben der Lock-Bits \nwird ein Adaptersockel "
                       "benötigt.\n Bitte stellen Sie sicher, das dieser sich\nauf dem "
                       "Programmiergerät befindet.\n";

struct NoticeCase {
    const char* name;
    const char* keys;
    int nStatus;
    bool bLocked; // the lock bits were sent
};

// Cases are named by their name alone.
void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class CliNotice : public CliTest, public ::testing::WithParamInterface<NoticeCase> {};

// On a terminal the notice waits, holding the port, and nothing of the lock bits is sent
// before its answer: Enter goes on; the end of the input (Ctrl+D) leaves it unanswered,
// Ctrl+C stops the run.
TEST_P(CliNotice, OnATerminalWaitsForTheAnswer) {
    const NoticeCase& c = GetParam();
    StartSim();
    CliProcess cli({"--erase", "--lock"}, Env(), CliProcess::Io::Terminal);
    ASSERT_TRUE(cli.WaitForOutput("Weiter mit Enter: ", 30000)) << cli.Screen();
    EXPECT_TRUE(Holds(cli.Screen(), "Achtung: Für das Beschreiben der Lock-Bits")) << cli.Screen();
    EXPECT_TRUE(m_sim->WaitFor("CMD n=1 code=0x12 name=erase", 5000)) << m_sim->Report();
    // Long enough for a frame sent too early to be decoded.
    EXPECT_FALSE(m_sim->WaitFor("CMD n=2", 500)) << m_sim->Report();
    // The port is held meanwhile, by its COM name and by its device's path alike.
    for (const std::string& port : {std::string("COM2"), Device()}) {
        const CliResult other = Run({"--port", port, "--test"});
        EXPECT_EQ(other.status, 3) << port << "\n" << other.err;
    }
    cli.Type(c.keys);
    EXPECT_EQ(cli.Wait(30000), c.nStatus) << cli.Screen();
    EXPECT_FALSE(std::filesystem::exists(LockFile()));
    std::vector<std::string> expected = {"name=erase result=ok"};
    if (c.bLocked)
        expected.push_back("name=lock-bits result=ok");
    EXPECT_EQ(StopSim(), expected) << m_sim->Report();
}

INSTANTIATE_TEST_SUITE_P(Table, CliNotice,
                         ::testing::Values(NoticeCase{"Enter", "\r", 0, true},
                                           NoticeCase{"EndOfInput", "\x04", 5, false},
                                           NoticeCase{"CtrlC", "\x03", 130, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a terminal the notice cannot be answered: the jobs before it ran, the lock
// bits are not sent, the status says why. --yes answers it.
TEST_F(CliScreen, LockNoticeWithoutATerminalStopsUnlessYes) {
    StartSim();
    const CliResult unanswered = Run({"--erase", "--lock"});
    EXPECT_EQ(unanswered.status, 5) << unanswered.err;
    EXPECT_TRUE(Holds(unanswered.err, kNotice)) << unanswered.err;
    EXPECT_TRUE(Holds(unanswered.err, "--yes")) << unanswered.err;
    EXPECT_EQ(unanswered.out, "Löschen: 3 Bytes gesendet.\nSchreibschutz: abgebrochen.\n");
    const CliResult yes = Run({"--lock", "--yes"});
    EXPECT_EQ(yes.status, 0) << yes.err;
    EXPECT_TRUE(Holds(yes.err, kNotice)) << yes.err;
    EXPECT_EQ(StopSim(),
              (std::vector<std::string>{"name=erase result=ok", "name=lock-bits result=ok"}));
}

struct StopCase {
    const char* name;
    bool bTyped; // Ctrl+C on the terminal, else the signal sent
    int nSignal;
    int nStatus;
};

// Cases are named by their name alone.
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

// The last byte count the progress line showed for the write, 0 while none.
unsigned long WriteShown(const std::string& screen) {
    const size_t at = screen.rfind("Schreiben: ");
    if (at == std::string::npos)
        return 0;
    return std::strtoul(screen.c_str() + at + std::string("Schreiben: ").size(), nullptr, 10);
}

class CliStop : public CliTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void Stop(CliProcess& cli) {
        if (GetParam().bTyped)
            cli.Type("\x03");
        else
            cli.Signal(GetParam().nSignal);
    }
    // The device is held up (stopped), so the write of an image larger than the terminal's
    // buffers (20 KB) cannot end before the key comes. bHeldToTheEnd: the device stays
    // held up until the program has ended, so that its write never gets on by itself;
    // else it goes on as the key comes. The run ends at the job's write: the port is
    // closed, its lock file gone, the device got a cut-off stream, the jobs after it did
    // not run, and the next run can use the port at once.
    void StopDuringAWrite(bool bHeldToTheEnd);
};

void CliStop::StopDuringAWrite(bool bHeldToTheEnd) {
    StartSim();
    const size_t nImage = 64 * 1024; // the most --force sends
    const std::string img = RawImage("big.bin", nImage);
    const pid_t sim = SimPid();
    ASSERT_GT(sim, 0);
    ASSERT_EQ(kill(sim, SIGSTOP), 0);
    CliProcess cli({"--force", "--write", img, "--lock", "--yes"}, Env(), CliProcess::Io::Terminal);
    const bool bWriting =
        bHeldToTheEnd
            ? WaitUntilHeldUp(
                  cli,
                  [](const std::string& screen) {
                      return WriteShown(screen) >= 1000 ? WriteShown(screen) : 0;
                  },
                  30000)
            : cli.WaitUntil([](const std::string& screen) { return WriteShown(screen) >= 1000; },
                            30000);
    EXPECT_TRUE(std::filesystem::exists(LockFile())) << LockFile();
    Stop(cli);
    if (!bHeldToTheEnd)
        kill(sim, SIGCONT);
    ASSERT_TRUE(bWriting) << cli.Screen();
    const int nStatus = cli.Wait(60000);
    if (bHeldToTheEnd) {
        EXPECT_TRUE(IsStopped(sim)) << "the device went on before the program ended";
        kill(sim, SIGCONT);
    }
    EXPECT_EQ(nStatus, GetParam().nStatus) << cli.Screen();
    EXPECT_TRUE(Holds(cli.Screen(), "Schreiben: abgebrochen.")) << cli.Screen();
    EXPECT_TRUE(Holds(cli.Screen(), "der Port ist wieder frei")) << cli.Screen();
    EXPECT_FALSE(Holds(cli.Screen(), "Schwerer Fehler")) << cli.Screen();
    EXPECT_FALSE(std::filesystem::exists(LockFile())) << LockFile();
    EXPECT_TRUE(m_sim->WaitFor("CMD n=1", 30000)) << m_sim->Report();
    const CliResult next = Run({"--erase"});
    EXPECT_EQ(next.status, 0) << next.err;
    const std::vector<std::string> commands = StopSim();
    ASSERT_EQ(commands.size(), 2u) << m_sim->Report();
    // "name=write data=N dropped=D result=ok", without dropped= below 2048 bytes.
    unsigned long nData = 0, nDropped = 0;
    const int nFields =
        std::sscanf(commands[0].c_str(), "name=write data=%lu dropped=%lu", &nData, &nDropped);
    ASSERT_GE(nFields, 1) << commands[0];
    EXPECT_TRUE(commands[0].size() > 10 &&
                commands[0].compare(commands[0].size() - 10, 10, " result=ok") == 0)
        << commands[0];
    const unsigned long nSent = nData + nDropped;
    EXPECT_GE(nSent, 1000u - 4u);
    EXPECT_LT(nSent, nImage) << "the stream was not cut off";
    EXPECT_EQ(commands[1], "name=erase result=ok") << "the lock bits were sent";
}

TEST_P(CliStop, DuringAWriteReleasesThePort) {
    StopDuringAWrite(false);
}

// A write that the device holds up (its reader stopped, as a stalled bridge such as socat
// does) ends when the stop comes: the program does not wait for the device to go on.
TEST_P(CliStop, WhileTheDeviceHoldsUpTheWrite) {
    StopDuringAWrite(true);
}

// What the stopped program still holds when it says the port is free again, before its
// end closes anything: what it held during the write less the port and the job's open of
// the image it reads (the bytes checked, in memory: the user's file was read once and is
// not held); its lock file is gone.
TEST_P(CliStop, DuringAWriteLeavesNothingOpenAtExit) {
    StartSim();
    const std::string img = RawImage("big.bin", 64 * 1024);
    const pid_t sim = SimPid();
    ASSERT_GT(sim, 0);
    ASSERT_EQ(kill(sim, SIGSTOP), 0);
    CliProcess cli({"--force", "--write", img}, Env(), CliProcess::Io::Terminal);
    ASSERT_TRUE(cli.Trace()) << "the system refuses to trace the program";
    const bool bWriting =
        cli.WaitUntil([](const std::string& screen) { return WriteShown(screen) >= 100; }, 30000);
    const std::vector<std::string> during = cli.OpenDescriptors();
    std::set<std::string> expected(during.begin(), during.end());
    Stop(cli);
    kill(sim, SIGCONT);
    ASSERT_TRUE(bWriting) << cli.Screen();
    const std::string image = std::filesystem::canonical(img).string();
    const auto target = [](const std::string& fd) { return fd.substr(fd.find(" -> ") + 4); };
    EXPECT_EQ(std::count_if(expected.begin(), expected.end(),
                            [&](const std::string& fd) { return target(fd) == image; }),
              0)
        << "the user's file is held during the write";
    // The port and the job's open of the image (opened after the run's own file of it:
    // the later descriptor), held during the write.
    for (const std::string& held : {Device(), std::string("/memfd:korvanto-abbild")}) {
        auto it = expected.end();
        for (auto at = expected.begin(); at != expected.end(); ++at) {
            if (target(*at).rfind(held, 0) == 0 &&
                (it == expected.end() || std::stoi(*at) > std::stoi(*it)))
                it = at;
        }
        ASSERT_NE(it, expected.end()) << held << " not held during the write";
        expected.erase(it);
    }
    std::string strWhy;
    const std::vector<std::string> atExit =
        cli.OpenWhenWriting("der Port ist wieder frei", 60000, &strWhy);
    ASSERT_FALSE(atExit.empty()) << strWhy << " status=" << cli.Wait(5000) << "\n" << cli.Screen();
    EXPECT_EQ(std::set<std::string>(atExit.begin(), atExit.end()), expected) << cli.Screen();
    EXPECT_FALSE(std::filesystem::exists(LockFile())) << LockFile();
    EXPECT_EQ(cli.Wait(60000), GetParam().nStatus) << cli.Screen();
    EXPECT_TRUE(Holds(cli.Screen(), "Schreiben: abgebrochen.")) << cli.Screen();
    // The failed write is the stop itself: no report of it.
    EXPECT_FALSE(Holds(cli.Screen(), "Schwerer Fehler")) << cli.Screen();
}

INSTANTIATE_TEST_SUITE_P(Table, CliStop,
                         ::testing::Values(StopCase{"CtrlC", true, SIGINT, 130},
                                           StopCase{"Sigterm", false, SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
