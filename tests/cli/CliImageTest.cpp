// Intel HEX and S-record files on their way to the simulated device: each good file
// programs the flash exactly as the raw image srec_cat makes of it, each broken one is
// refused with its line before anything is opened, and a raw image that merely starts
// like a record is sent as it stands.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/CliTestSupport.h"

namespace {

using namespace std::string_literals;

// The exit status of a program run with these arguments (no shell), its stderr into err.
int RunProgram(const std::vector<std::string>& args, std::string& err) {
    TempDir dir;
    const std::string errPath = dir.Path("err");
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(errPath.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    const std::vector<unsigned char> text = TempDir::ReadFile(errPath);
    err.assign(text.begin(), text.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The raw image the README's conversion makes of a record file: from address 0 to the
// highest address given, gaps 0xFF.
bool SrecCat(const std::string& records, bool bIntel, const std::string& image, std::string& err) {
    const char* format = bIntel ? "-Intel" : "-Motorola";
    return RunProgram({KORVANTO_SREC_CAT, records, format, "-fill", "0xFF", "0", "-maximum-address",
                       records, format, "-o", image, "-Binary"},
                      err) == 0;
}

struct GoodCase {
    const char* name;
    std::string text;      // the file
    std::string reference; // what srec_cat converts, when it is not the file itself
    std::vector<std::string> extra;
    const char* format;  // as the summary names it
    const char* highest; // the image's last address
    const char* dropped; // past the flash, as the device counts it ("" for none)
};

void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

const char kGaps[] = ":03000000020030CB\n"   // 0x0000: LJMP 0x0030
                     ":03010000B290803A\n"   // 0x0100, after a gap; before 0x0030 (as sdcc does)
                     ":040030007581202294\n" // 0x0030
                     ":01000B0032C2\n"       // 0x000B, between the others
                     ":00000001FF\n";

const GoodCase kGoodCases[] = {
    {"GapsAndRecordsOutOfOrder", kGaps, "", {}, "Intel HEX", "0x0102", ""},
    {"SegmentAddress02",
     ":0200000200708C\n"     // base 0x0700
     ":0400100001020304E2\n" // 0x0710
     ":020000020000FC\n"     // base 0 again
     ":03000000020710E4\n"
     ":00000001FF\n",
     "",
     {},
     "Intel HEX",
     "0x0713",
     ""},
    {"LinearAddress04",
     ":020000040000FA\n:02004000AA55BF\n:020000040000FA\n:0200000080FE80\n:00000001FF\n",
     "",
     {},
     "Intel HEX",
     "0x0041",
     ""},
    {"StartAddresses03And05AreIgnored",
     ":0400000300000000F9\n:0400000500000030C7\n:03000000020030CB\n:00000001FF\n",
     "",
     {},
     "Intel HEX",
     "0x0002",
     ""},
    {"OverlapWithTheSameBytes",
     ":04000000020030FFCB\n:0300020030FF12BA\n:00000001FF\n",
     "",
     {},
     "Intel HEX",
     "0x0004",
     ""},
    {"UpToTheLastByteOfTheFlash",
     ":030000000207F004\n:1007F000000102030405060708090A0B0C0D0E0F81\n:00000001FF\n",
     "",
     {},
     "Intel HEX",
     "0x07FF",
     ""},
    {"ForcedBeyondTheFlash",
     ":03000000020FF0FC\n:100FF000000102030405060708090A0B0C0D0E0F79\n:00000001FF\n",
     "",
     {"--force"},
     "Intel HEX",
     "0x0FFF",
     " dropped=2048"},
    {"CrLf",
     ":03000000020030CB\r\n:040030007581202294\r\n:00000001FF\r\n",
     "",
     {},
     "Intel HEX",
     "0x0033",
     ""},
    {"LowerCaseDigits",
     ":03000000020030cb\n:040030007581202294\n:00000001ff\n",
     "",
     {},
     "Intel HEX",
     "0x0033",
     ""},
    {"BlankLinesAndATrailingOne",
     "\n:03000000020030CB\n\n:040030007581202294\n:00000001FF\n\n",
     "",
     {},
     "Intel HEX",
     "0x0033",
     ""},
    {"DosEndOfFile", ":03000000020030CB\r\n:00000001FF\r\n\x1A", "", {}, "Intel HEX", "0x0002", ""},
    // srec_cat takes the mark for a line of rubbish: it converts the file without it.
    {"ByteOrderMark",
     "\xEF\xBB\xBF:03000000020030CB\n:00000001FF\n",
     ":03000000020030CB\n:00000001FF\n",
     {},
     "Intel HEX",
     "0x0002",
     ""},
    {"S19",
     "S0080000626C696E6BE7\nS1060000020030C7\nS1060030758120B3\nS5030002FA\nS9030000FC\n",
     "",
     {},
     "S-Record",
     "0x0032",
     ""},
    {"S28",
     "S207000000020030C6\nS207000030758120B2\nS804000000FB\n",
     "",
     {},
     "S-Record",
     "0x0032",
     ""},
    {"S37",
     "S0030000FC\nS30800000000020030C5\nS307000007FE7581FD\nS70500000000FA\n",
     "",
     {},
     "S-Record",
     "0x07FF",
     ""},
    // srec_cat's own ending without a start address: the count of the data records.
    {"S19EndedByItsCount",
     "S0080000626C696E6BE7\nS1060000020030C7\nS1060030758120B3\nS5030002FA\n",
     "",
     {},
     "S-Record",
     "0x0032",
     ""},
    // srec_cat reads no lower-case record letters: it converts the same records in capitals.
    {"LowerCaseSRecords",
     "s0080000626c696e6be7\ns1060000020030c7\ns1060030758120b3\ns5030002fa\n",
     "S0080000626C696E6BE7\nS1060000020030C7\nS1060030758120B3\nS5030002FA\n",
     {},
     "S-Record",
     "0x0032",
     ""},
};

class CliGoodRecords : public CliTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(CliGoodRecords, ProgramTheFlashAsSrecCatsImage) {
    const GoodCase& c = GetParam();
    const bool bIntel = std::string(c.format) == "Intel HEX";
    const std::string file = TextFile(bIntel ? "prog.hex" : "prog.s19", c.text);
    const std::string reference =
        c.reference.empty() ? file : TextFile(bIntel ? "ref.hex" : "ref.s19", c.reference);
    const std::string image = m_dir.Path("srec_cat.bin");
    std::string err;
    ASSERT_TRUE(SrecCat(reference, bIntel, image, err)) << err;
    const size_t size = std::filesystem::file_size(image);

    StartSim({"--expect", image});
    std::vector<std::string> args = c.extra;
    for (const char* a : {"--erase", "--write", file.c_str(), "--verify", file.c_str()})
        args.push_back(a);
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string data = "data=" + std::to_string(std::min<size_t>(size, 2048)) + c.dropped;
    EXPECT_EQ(StopSim(),
              (std::vector<std::string>{"name=erase result=ok", "name=write " + data + " result=ok",
                                        "name=verify " + data + " result=ok"}))
        << m_sim->Report();
    EXPECT_EQ(m_sim->Line("EXPECT"), "EXPECT flash matches file=" + image) << m_sim->Report();
    // The bytes on the line, the frame's and the image's, as the progress counted them.
    const std::string from = std::to_string(size + 3) + " Bytes gesendet: der Befehl und " +
                             std::to_string(size) + " Bytes aus " + file + " (" + c.format +
                             ", 0x0000–" + c.highest + ").";
    EXPECT_EQ(Lines(result.out),
              (std::vector<std::string>{"Löschen: 3 Bytes gesendet.", "Schreiben: " + from,
                                        "Vergleichen: " + from +
                                            " Das Ergebnis zeigt nur das Programmiergerät."}));
}

INSTANTIATE_TEST_SUITE_P(Table, CliGoodRecords, ::testing::ValuesIn(kGoodCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    std::string text;
    std::vector<std::string> extra;
    std::string said; // after the file's name
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

const BrokenCase kBrokenCases[] = {
    {"BadChecksum",
     ":03000000020030CB\n:0100100022CD\n:0300300075818A4C\n:00000001FF\n",
     {},
     "(Intel HEX), Zeile 3: Prüfsumme 0x4C, erwartet 0x4D"},
    {"LengthLongerThanTheRecord",
     ":03000000020030CB\n:0400300075818A4D\n:00000001FF\n",
     {},
     "(Intel HEX), Zeile 2: Länge 0x04 (4 Datenbytes), der Satz hat aber 3"},
    {"LengthOfAnSRecord",
     "S1060000020030C7\nS1070030758120B3\nS9030000FC\n",
     {},
     "(S-Record), Zeile 2: Länge 0x07 (7 Bytes nach ihr), der Satz hat aber 6"},
    {"BadDigit",
     ":03000000020030CB\n:03003000G5818A4D\n:00000001FF\n",
     {},
     "(Intel HEX), Zeile 2: Zeichen 10: „G“ ist keine Hex-Ziffer"},
    // A damaged byte makes the file no text, but its first line is a sound record.
    {"NulByteInARecord",
     ":03000000020030CB\n:030030\0"
     "0075818A4D\n:00000001FF\n"s,
     {},
     "(Intel HEX), Zeile 2: Zeichen 8: das Byte 0x00 ist keine Hex-Ziffer"},
    {"UnknownType",
     ":03000000020030CB\n:020000060102F5\n:00000001FF\n",
     {},
     "(Intel HEX), Zeile 2: unbekannter Satztyp 06"},
    {"UnknownSRecordType",
     "S1060000020030C7\nS4030000FC\nS9030000FC\n",
     {},
     "(S-Record), Zeile 2: unbekannter Satztyp S4"},
    // srec_cat skips such a line as rubbish: the chip would miss its bytes.
    {"IndentedRecord",
     "  :03000000020030CB\n:00000001FF\n",
     {},
     "(Intel HEX), Zeile 1: kein Intel-HEX-Satz: die Zeile beginnt nicht mit „:“"},
    {"ATextLineAmongTheRecords",
     ":03000000020030CB\nblink 1.0\n:00000001FF\n",
     {},
     "(Intel HEX), Zeile 2: kein Intel-HEX-Satz: die Zeile beginnt nicht mit „:“"},
    {"DataBeyondTheFlash",
     ":03000000020030CB\n:0907F800010203040506070809CB\n:00000001FF\n",
     {},
     "(Intel HEX), Zeile 2: Daten bei 0x07F8–0x0800, der Flash des 89C2051 endet bei 0x07FF; "
     "mit --force wird trotzdem gesendet"},
    {"DataBeyondTheAddressSpaceEvenForced",
     ":03000000020030CB\n:020000040001F9\n:0400000001020304F2\n:00000001FF\n",
     {"--force"},
     "(Intel HEX), Zeile 3: Daten bei 0x10000–0x10003, jenseits von 0xFFFF"},
    {"OverlappingWithOtherBytes",
     ":03000000020030CB\n:0100300022AD\n:0100010011ED\n:00000001FF\n",
     {},
     "(Intel HEX), Zeile 3: Adresse 0x0001 hat schon aus Zeile 1 den Wert 0x00, hier 0x11"},
    {"MissingEndRecord",
     ":03000000020030CB\n:0100300022AD\n",
     {},
     "(Intel HEX), nach Zeile 2: kein Endesatz (Typ 01), die Datei ist wohl abgeschnitten"},
    {"MissingSRecordEnd",
     "S0080000626C696E6BE7\nS1060000020030C7\n\n",
     {},
     "(S-Record), nach Zeile 2: kein Endesatz (S7, S8 oder S9)"},
    {"RecordAfterTheEnd",
     ":03000000020030CB\n:00000001FF\n:0100300022AD\n",
     {},
     "(Intel HEX), Zeile 3: ein Satz nach dem Endesatz (Typ 01) in Zeile 2"},
    // Records in lower case are records: refused at their fault, never sent as text.
    {"LowerCaseSRecordWithABadChecksum",
     "s1060000020030c7\ns1060030758120b4\ns5030002fa\n",
     {},
     "(S-Record), Zeile 2: Prüfsumme 0xB4, erwartet 0xB3"},
    {"CountRecordNotAtTheEnd",
     "S1060000020030C7\nS5030001FB\nS1060030758120B3\n",
     {},
     "(S-Record), nach Zeile 3: kein Endesatz (S7, S8 oder S9) und zuletzt kein passender "
     "Zählsatz (S5 oder S6)"},
    {"CountRecordThatDoesNotMatch",
     "S1060000020030C7\nS5030003F9\nS9030000FC\n",
     {},
     "(S-Record), Zeile 2: der S5-Satz zählt 3 Datensätze, es waren aber 1"},
    {"NoData", ":0400000300000000F9\n:00000001FF\n", {}, "(Intel HEX): kein Datensatz mit Daten"},
};

class CliBrokenRecords : public CliTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(CliBrokenRecords, AreRefusedWithTheirLineAndSendNothing) {
    const BrokenCase& c = GetParam();
    const std::string file = TextFile("prog.hex", c.text);
    StartSim();
    std::vector<std::string> args = c.extra;
    for (const char* a : {"--erase", "--write", file.c_str()})
        args.push_back(a);
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 4) << result.err;
    EXPECT_EQ(result.err.rfind("korvanto-cli: „" + file + "“ " + c.said, 0), 0u) << result.err;
    EXPECT_TRUE(Holds(result.err, "\nNichts wurde geöffnet oder gesendet.\n")) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(StopSim(), std::vector<std::string>{}) << m_sim->Report();
    EXPECT_FALSE(Holds(m_sim->Report(), "LINE ")) << "the port was opened";
}

INSTANTIATE_TEST_SUITE_P(Table, CliBrokenRecords, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Not every line of these is a record: raw bytes that start with ':' or "S1" go to the
// device as they are, byte for byte.
TEST_F(CliGoodRecords, RawImageStartingLikeARecordIsSentRaw) {
    const std::vector<unsigned char> colon = {':', 0x02, 0x00, 0x3B, 0x80, 0xFE, '\n', 0x75};
    const std::vector<unsigned char> ess = {'S', '1', 0x06, 0x00, 0x00, 0x02, 0x00, 0x30, 0xC7};
    for (const auto& bytes : {colon, ess}) {
        const std::string file = Image("raw.bin", bytes);
        StartSim({"--expect", file});
        const CliResult result = Run({"--erase", "--write", file});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(StopSim(),
                  (std::vector<std::string>{"name=erase result=ok",
                                            "name=write data=" + std::to_string(bytes.size()) +
                                                " result=ok"}));
        EXPECT_EQ(m_sim->Line("EXPECT"), "EXPECT flash matches file=" + file) << m_sim->Report();
        EXPECT_TRUE(Holds(result.out, "Schreiben: " + std::to_string(bytes.size() + 3) +
                                          " Bytes gesendet: der Befehl und " +
                                          std::to_string(bytes.size()) + " Bytes aus " + file +
                                          " (roh, 0x0000–0x000"))
            << result.out;
    }
}

// The sample's own outputs, as31's blink.hex and sdcc's blink.ihx, program the device
// with the flash that the build's srec_cat route gives.
TEST_F(CliGoodRecords, TheSamplesToolchainOutputsProgramTheDevice) {
    const std::string sample = std::string(KORVANTO_BUILD_DIR) + "/sample/";
    for (const auto& [records, image] :
         {std::make_pair("blink.hex", "blink.bin"), std::make_pair("c/blink.ihx", "blink-c.bin")}) {
        StartSim({"--expect", sample + image});
        const std::string file = sample + records;
        const CliResult result = Run({"--erase", "--write", file, "--verify", file});
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string data =
            "data=" + std::to_string(std::filesystem::file_size(sample + image));
        EXPECT_EQ(StopSim(), (std::vector<std::string>{"name=erase result=ok",
                                                       "name=write " + data + " result=ok",
                                                       "name=verify " + data + " result=ok"}))
            << m_sim->Report();
        EXPECT_EQ(m_sim->Line("EXPECT"), "EXPECT flash matches file=" + sample + image) << records;
    }
}

// srec_cat's own S-records of the sample, as it writes them without a start address
// (the last record counts the data records; there is no S9), program the device, and
// so does the same file in lower case.
TEST_F(CliGoodRecords, SrecCatsS19OfTheSampleProgramsTheDevice) {
    const std::string sample = std::string(KORVANTO_BUILD_DIR) + "/sample/";
    const std::string s19 = m_dir.Path("blink.s19");
    std::string err;
    ASSERT_EQ(RunProgram(
                  {KORVANTO_SREC_CAT, sample + "blink.hex", "-Intel", "-o", s19, "-Motorola"}, err),
              0)
        << err;
    const std::vector<unsigned char> bytes = TempDir::ReadFile(s19);
    std::string text(bytes.begin(), bytes.end());
    ASSERT_TRUE(Holds(text, "\nS5") && !Holds(text, "\nS9")) << text;
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& file : {s19, TextFile("blink-lower.s19", text)}) {
        StartSim({"--expect", sample + "blink.bin"});
        const CliResult result = Run({"--erase", "--write", file, "--verify", file});
        EXPECT_EQ(result.status, 0) << result.err;
        StopSim();
        EXPECT_EQ(m_sim->Line("EXPECT"), "EXPECT flash matches file=" + sample + "blink.bin")
            << file << "\n"
            << m_sim->Report();
    }
}

// An image file named like a port, in the current folder, is that file: its bytes reach
// the port given with -p, and the port of its name is not opened (here it leads nowhere,
// so an open of it would refuse the image).
TEST_F(CliGoodRecords, AnImageNamedLikeAPortIsThatFile) {
    const std::string file = Image("com3", {0x02, 0x00, 0x30, 0x75, 0x81});
    std::vector<std::string> env = Env();
    env.push_back("KORVANTO_COM3=" + m_dir.Path("no-such-port"));
    StartSim({"--expect", file});
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    const CliResult result = RunCli({"-p", "COM2", "--erase", "--write", "com3"}, env);
    std::filesystem::current_path(before);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(StopSim(),
              (std::vector<std::string>{"name=erase result=ok", "name=write data=5 result=ok"}));
    EXPECT_EQ(m_sim->Line("EXPECT"), "EXPECT flash matches file=" + file) << m_sim->Report();
}

// What was checked is what is sent: an image replaced while the run waits after the erase
// (by a file of 200 KB, beyond every limit) is not read again.
TEST_F(CliGoodRecords, AnImageReplacedDuringTheRunIsSentAsItWasChecked) {
    const std::string file = RawImage("blink.bin", 67);
    const std::string checked = Image("checked.bin", TempDir::ReadFile(file));
    const std::string larger = RawImage("larger.bin", 204800);
    StartSim({"--expect", checked});
    CliProcess cli({"--erase", "--write", file}, Env(), CliProcess::Io::Terminal);
    const bool bErasing = cli.WaitForOutput("Löschen", 30000);
    std::filesystem::rename(larger, file);
    ASSERT_TRUE(bErasing) << cli.Screen();
    EXPECT_EQ(cli.Wait(60000), 0) << cli.Screen();
    EXPECT_EQ(StopSim(),
              (std::vector<std::string>{"name=erase result=ok", "name=write data=67 result=ok"}))
        << m_sim->Report();
    EXPECT_EQ(m_sim->Line("EXPECT"), "EXPECT flash matches file=" + checked) << m_sim->Report();
}

// An Intel HEX data record: the test's own writer, for files too long to spell out.
std::string HexRecord(unsigned address, const std::vector<unsigned char>& data) {
    std::vector<unsigned char> bytes = data;
    for (unsigned char b : {0u, address & 0xFFu, address >> 8, unsigned(data.size())})
        bytes.insert(bytes.begin(), static_cast<unsigned char>(b));
    unsigned sum = 0;
    std::string line = ":";
    char digits[3];
    for (unsigned char b : bytes) {
        sum += b;
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
    }
    std::snprintf(digits, sizeof digits, "%02X", (0x100 - sum % 0x100) % 0x100);
    return line + digits + "\n";
}

// The image read from a HEX file exists only in memory: no file in the temporary folder
// while the job reads it, and nothing left when Ctrl+C ends the run mid-stream. The
// device is held up, so the 64 KB write cannot end before the key comes.
TEST_F(CliGoodRecords, TheImageLivesInMemoryAndLeavesNothingWhenStopped) {
    std::string text;
    for (unsigned address = 0; address < 0x10000; address += 16)
        text += HexRecord(address, std::vector<unsigned char>(16, address >> 8 & 0x7F));
    const std::string file = TextFile("big.hex", text + ":00000001FF\n");
    const std::string tmp = m_dir.Path("tmp");
    std::filesystem::create_directory(tmp);
    StartSim();
    ASSERT_EQ(kill(SimPid(), SIGSTOP), 0);
    std::vector<std::string> env = Env();
    env.push_back("TMPDIR=" + tmp);
    CliProcess cli({"--force", "--write", file}, env, CliProcess::Io::Terminal);
    const bool bWriting = cli.WaitUntil(
        [](const std::string& screen) {
            const size_t at = screen.rfind("Schreiben: ");
            return at != std::string::npos &&
                   std::strtoul(screen.c_str() + at + 11, nullptr, 10) >= 1000;
        },
        30000);
    const std::vector<std::string> files = cli.OpenDescriptors();
    cli.Type("\x03");
    kill(SimPid(), SIGCONT);
    ASSERT_TRUE(bWriting) << cli.Screen();
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) {
                                return f.find(" -> /memfd:korvanto-abbild") != std::string::npos;
                            }),
              2)
        << "the image's file and the job's open of it";
    EXPECT_EQ(cli.Wait(60000), 130) << cli.Screen();
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    StopSim();
}

} // namespace
