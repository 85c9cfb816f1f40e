// What is refused before anything is sent, each with its own exit status: usage errors
// (2), images (4), ports (3). The simulated device shows that nothing reached it: every
// case but the port's asks for an erase as well.
#include <sys/stat.h>

#include "res/VersionInfo.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// One command line that must be refused: the exit status it must give, and texts that must each
// appear in stderr once the @NAME@ markers are filled.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args; // files as @HEX@, @ELF@, @EMPTY@, @BIG@, @DIR@ ...
    int status;
    std::vector<std::string> said; // on stderr
};

// Cases are named by their name alone.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// Status 2 is a command-line error and 4 an image error. The size cases sit one byte past each
// limit: 2049 against the 2048-byte flash, and 65537 against 65536.
const RefusalCase kRefusalCases[] = {
    {"NoJob", {"--port", "COM2"}, 2, {"keine Aktion angegeben", "--help"}},
    {"UnknownOption", {"--erase", "--flash"}, 2, {"unbekannte Option „--flash“"}},
    {"UnknownShortOption", {"--erase", "-x"}, 2, {"unbekannte Option „-x“"}},
    {"WriteWithoutImage", {"--erase", "--write"}, 2, {"--write braucht einen Wert"}},
    {"EmptyImageName", {"--erase", "--verify="}, 2, {"--verify braucht einen Wert"}},
    {"ValueForAFlag", {"--erase=yes"}, 2, {"„--erase“ nimmt keinen Wert"}},
    {"PortBeyondCom256",
     {"--port", "COM257", "--erase"},
     2,
     {"unbekannter Port „COM257“: COM1 bis COM256 oder ein Gerätepfad wie /dev/ttyUSB0"}},
    {"PortWithLeadingZero", {"--port", "com07", "--erase"}, 2, {"unbekannter Port „com07“"}},
    {"StrayArgument", {"--erase", "blink.bin"}, 2, {"überzähliges Argument „blink.bin“"}},
    {"Elf",
     {"--erase", "--write", "@ELF@"},
     4,
     {"ist eine ELF-Datei", "objcopy -O ihex @ELF@ @DIR@/prog.hex"}},
    {"Empty", {"--erase", "--write", "@EMPTY@"}, 4, {"ist leer", "--force"}},
    {"LargerThanTheFlash",
     {"--erase", "--write", "@BIG@"},
     4,
     {"hat 2049 Bytes, der Flash des 89C2051 nur 2048", "--force"}},
    {"LargerThanTheAddressSpaceEvenForced",
     {"--force", "--erase", "--write", "@HUGE@"},
     4,
     {"hat 65537 Bytes, mehr als die 65536", "auch mit --force nicht"}},
    {"Folder", {"--erase", "--write", "@DIR@"}, 4, {"kann nicht geöffnet werden: Is a directory"}},
    {"Missing", {"--erase", "--verify", "@MISSING@"}, 4, {"kann nicht geöffnet werden"}},
    // The write's image is fine; the verify's is not: nothing is sent at all.
    {"SecondImage",
     {"--erase", "--write", "@HEX@", "--verify", "@BADHEX@"},
     4,
     {"@BADHEX@“ (Intel HEX), Zeile 1: Prüfsumme"}},
};

class CliRefusal : public CliTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    // Turns @NAME@ markers into paths in the test's directory. DIR is Path("") cut by one
    // character, so "@DIR@/prog.hex" forms the same path as Path("prog.hex").
    std::string Substitute(const std::string& s) const {
        const std::string dir = m_dir.Path("");
        return Fill(s, {{"HEX", m_dir.Path("prog.hex")},
                        {"BADHEX", m_dir.Path("bad.hex")},
                        {"ELF", m_dir.Path("prog.elf")},
                        {"EMPTY", m_dir.Path("empty.bin")},
                        {"BIG", m_dir.Path("big.bin")},
                        {"HUGE", m_dir.Path("huge.bin")},
                        {"MISSING", m_dir.Path("missing.bin")},
                        {"DIR", dir.substr(0, dir.size() - 1)}});
    }
};

TEST_P(CliRefusal, RefusesWithItsOwnStatusAndSendsNothing) {
    const RefusalCase& c = GetParam();
    TextFile("prog.hex", ":0300000002003BC0\n:00000001FF\n");
    TextFile("bad.hex", ":0300000002003BC1\n:00000001FF\n");
    // Starts with the ELF magic bytes, which the Elf case expects to be recognized.
    Image("prog.elf", {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0});
    Image("empty.bin", {});
    RawImage("big.bin", 2049);
    RawImage("huge.bin", 65537);
    // Every file is made for every case, before the simulator starts.
    StartSim();
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(Substitute(a));
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    for (const std::string& said : c.said)
        EXPECT_TRUE(Holds(result.err, Substitute(said))) << Substitute(said) << "\n" << result.err;
    // Image refusals must also say that nothing was opened or sent.
    if (c.status == 4) {
        EXPECT_TRUE(Holds(result.err, "Nichts wurde geöffnet oder gesendet.")) << result.err;
    }
    EXPECT_EQ(result.out, "");
    // No decoded command, and no "LINE " entry in the simulator's report, may appear: the device
    // got nothing at all.
    EXPECT_EQ(StopSim(), std::vector<std::string>{}) << m_sim->Report();
    EXPECT_FALSE(Holds(m_sim->Report(), "LINE ")) << "bytes reached the device";
}

INSTANTIATE_TEST_SUITE_P(Table, CliRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Forced, an empty image sends the frame alone and a large one is sent whole, up to the
// 8051's address space.
TEST_F(CliRefusal, ForceSendsEmptyAndLargeImages) {
    StartSim();
    const std::string empty = Image("empty.bin", {});
    // 65536 bytes is exactly the address space, so --force lets the image through. The expected
    // report counts 2048 bytes as data and 65536 − 2048 = 63488 as dropped.
    const std::string big = RawImage("big.bin", 65536);
    const CliResult result = Run({"--force", "--write", big, "--verify", empty});
    EXPECT_EQ(result.status, 0) << result.err;
    // The empty image's three bytes on the line are the frame's, which the summary counts.
    EXPECT_TRUE(Holds(result.out, "Vergleichen: 3 Bytes gesendet: der Befehl allein, " + empty +
                                      " (roh) ist leer."))
        << result.out;
    EXPECT_EQ(StopSim(), (std::vector<std::string>{"name=write data=2048 dropped=63488 result=ok",
                                                   "name=verify data=0 result=ok"}))
        << m_sim->Report();
}

struct PortCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* cause; // the line after the system's text, or "" for none
};

// Cases are named by their name alone.
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

// A by-id path that the AdapterNotPluggedIn case expects to be absent.
const char* const kById = "/dev/serial/by-id/usb-Korvanto_Test_Adapter_KT000000-if00-port0";

// Without --port the program opens COM2, which Com2LeadsNowhere maps to a missing path through
// KORVANTO_COM2.
const PortCase kPortCases[] = {
    {"Com2LeadsNowhere", {"--erase"}, {"KORVANTO_COM2=/nonexistent/korvanto-com2"}, ""},
    {"DevicePathMissing", {"--port", "/dev/korvanto-no-such-tty", "--erase"}, {}, ""},
    {"DevicePathIsAFolder", {"--port", "/dev/", "--erase"}, {}, ""},
    {"AdapterNotPluggedIn",
     {"--port", kById, "--erase"},
     {},
     "Der USB-Adapter ist nicht eingesteckt"},
};

class CliPort : public ::testing::TestWithParam<PortCase> {};

// Runs without a simulator, because no case here gets a port open.
TEST_P(CliPort, UnopenablePortGivesStatus3AndTheLinksReport) {
    const CliResult result = RunCli(GetParam().args, GetParam().env);
    EXPECT_EQ(result.status, 3) << result.err;
    // rfind with position 0 tests whether stderr starts with the header.
    EXPECT_EQ(result.err.rfind("Schwerer Fehler: Konnte kein Handle für die \nserielle "
                               "Schnittstelle bekommen!\n",
                               0),
              0u)
        << result.err;
    // The system's text, then the cause as the report's last line (how it starts), if
    // there is one.
    const std::string cause = GetParam().cause;
    // A cause must come right after ")\n", the end of the system's text. Without a cause, no text
    // about the interface or the adapter may appear.
    if (!cause.empty())
        EXPECT_TRUE(Holds(result.err, ")\n" + cause)) << result.err;
    else
        EXPECT_FALSE(Holds(result.err, "Schnittstelle ist") || Holds(result.err, "Adapter"))
            << result.err;
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, CliPort, ::testing::ValuesIn(kPortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliInfo, VersionIsTheVersionBlocksWithItsDate) {
    const CliResult result = RunCli({"--version"}, {});
    EXPECT_EQ(result.status, 0);
    // The expected line is built from the four version words and the FileVersion string, not from
    // a fixed number.
    const WORD* v = GetVersionInfo().fixed.wFileVersion;
    EXPECT_EQ(result.out, "korvanto-cli " + std::to_string(v[0]) + "." + std::to_string(v[1]) +
                              "." + std::to_string(v[2]) + "." + std::to_string(v[3]) + " (" +
                              FindVersionString("FileVersion") + ")\n");
}

TEST(CliInfo, HelpNamesEveryOptionAndStatus) {
    // --erase is given too, and status 0 with the help text expects help to come before any job.
    const CliResult result = RunCli({"--erase", "--help"}, {});
    EXPECT_EQ(result.status, 0);
    // The two blanks around each status number make it match the help's status list, not digits
    // elsewhere.
    for (const char* word : {"--port", "--test", "--erase", "--blank", "--write", "--verify",
                             "--lock", "--yes", "--quiet", "--force", "--version", "  0  ", "  1  ",
                             "  2  ", "  3  ", "  4  ", "  5  ", "  130  "})
        EXPECT_TRUE(Holds(result.out, word)) << word;
}

// On Linux the examples name device files and the variables that map COMn.
TEST(CliInfo, HelpGivesLinuxPortExamples) {
    const CliResult result = RunCli({"--help"}, {});
    EXPECT_EQ(result.status, 0);
    // Each text includes its newlines, so it must stand as whole lines of the help.
    for (const char* line : {"/dev/ttyUSB0; ohne: COM2\n",
                             "\n  korvanto-cli -p /dev/ttyUSB0 --erase --write blink.bin --verify "
                             "blink.bin\n",
                             "\n  KORVANTO_COM7=/dev/ttyUSB0 korvanto-cli -p COM7 --test\n"})
        EXPECT_TRUE(Holds(result.out, line)) << line << result.out;
    EXPECT_FALSE(Holds(result.out, "\\\\.\\")) << result.out;
}

} // namespace
