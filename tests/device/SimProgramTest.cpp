// korvanto-sim as a program: its link, its exit paths and its report, driven by
// writing to the link directly.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <filesystem>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tests/device/SimLink.h"
#include "tests/device/SimProcess.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// lstat looks at the link itself, so a link whose target is gone still counts; a missing path
// gives false.
bool IsSymlink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The parameter is the signal number; SIGTERM, SIGINT and SIGHUP must each end the run the same
// way.
class SimSignalExit : public ::testing::TestWithParam<int> {};

TEST_P(SimSignalExit, RemovesLinkAndSummarises) {
    TempDir dir;
    std::string link = dir.Path("com"), ready = dir.Path("ready");
    SimProcess sim({"--link", link, "--ready-file", ready});
    ASSERT_TRUE(sim.WaitFor("READY", 5000)) << sim.Report();
    EXPECT_EQ(sim.Lines().front(), "READY link=" + link);
    ASSERT_TRUE(IsSymlink(link));
    // rfind with position 0 only tests the start of the string: the link must point into
    // /dev/pts/.
    EXPECT_EQ(std::filesystem::read_symlink(link).string().rfind("/dev/pts/", 0), 0u);
    Bytes readyLine = TempDir::ReadFile(ready);
    EXPECT_EQ(std::string(readyLine.begin(), readyLine.end()), "READY link=" + link + "\n");

    // Status 0, and the EXIT line's status=0, show that a signal counts as an ordinary end and not
    // a failure; with nothing sent, every counter in SUMMARY is zero.
    EXPECT_EQ(sim.Stop(GetParam()), 0) << sim.Report();
    EXPECT_FALSE(IsSymlink(link));
    EXPECT_EQ(sim.Line("SUMMARY"), "SUMMARY commands=0 stray=0 dropped=0 shortfalls=0 "
                                   "line-faults=0 locked=no blank=yes gaps=0");
    EXPECT_EQ(sim.Lines().back(), "EXIT reason=signal status=0");
}

INSTANTIATE_TEST_SUITE_P(Signals, SimSignalExit, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(SimProgram, WriteStreamReachesFlashFileAndExpectation) {
    TempDir dir;
    std::string link = dir.Path("com");
    Bytes image = {0x02, 0x00, 0x33, 0xC4, 0x75};
    std::string imagePath = dir.WriteFile("image.bin", image);
    std::string flashOut = dir.Path("flash.bin"), report = dir.Path("report.txt");
    SimProcess sim({"--link", link, "--exit-after", "1", "--flash-out", flashOut, "--expect",
                    imagePath, "--report", report});
    ASSERT_TRUE(sim.WaitFor("READY", 5000)) << sim.Report();
    int fd = OpenLink(link);
    ASSERT_GE(fd, 0);
    // A three-byte header whose last byte is the command code that the CMD line reports as 0x04,
    // write.
    Send(fd, {0xEB, 0x98, 0x04});
    // One byte per Send, so the program may get the write's data in several pieces.
    for (unsigned char b : image)
        Send(fd, {b});
    EXPECT_EQ(sim.Wait(5000), 0) << sim.Report();
    close(fd);

    EXPECT_EQ(sim.Line("LINE"), "LINE baud=1200 bits=8 parity=none stop=1 result=ok");
    EXPECT_EQ(sim.Line("CMD"), "CMD n=1 code=0x04 name=write data=5 result=ok");
    EXPECT_EQ(sim.Line("EXPECT"), "EXPECT flash matches file=" + imagePath);
    EXPECT_EQ(sim.Lines().back(), "EXIT reason=count status=0");
    Bytes flash = TempDir::ReadFile(flashOut);
    ASSERT_EQ(flash.size(), 2048u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    // Beyond the five image bytes, all 2048 - 5 = 2043 bytes of the flash must still read 0xFF.
    EXPECT_EQ(std::count(flash.begin() + 5, flash.end(), 0xFF), 2048 - 5);
    EXPECT_FALSE(IsSymlink(link));
    Bytes reportFile = TempDir::ReadFile(report);
    // The report file must hold exactly the lines the program printed.
    EXPECT_EQ(std::string(reportFile.begin(), reportFile.end()), sim.Report());
}

TEST(SimProgram, ExpectReportsFirstDifferenceAndFails) {
    TempDir dir;
    std::string link = dir.Path("com");
    // The flash holds three bytes and the image four, so the first difference is at index 2: 0x30
    // against 0x31, reported as addr=0x0002.
    std::string flashIn = dir.WriteFile("flash.bin", {0x10, 0x20, 0x30});
    std::string imagePath = dir.WriteFile("image.bin", {0x10, 0x20, 0x31, 0x40});
    SimProcess sim(
        {"--link", link, "--flash-in", flashIn, "--expect", imagePath, "--idle-exit", "100"});
    // No one connects, so --idle-exit ends the run, and the mismatch makes the status 1.
    EXPECT_EQ(sim.Wait(5000), 1) << sim.Report();
    EXPECT_EQ(sim.Line("EXPECT"),
              "EXPECT flash differs addr=0x0002 flash=0x30 expect=0x31 file=" + imagePath);
    EXPECT_EQ(sim.Lines().back(), "EXIT reason=idle status=1");
}

// name gives the test's suffix, speed the host side's baud, line the expected LINE report, and
// faults a piece expected in SUMMARY.
struct LineCase {
    const char* name;
    speed_t speed;
    const char* line;
    const char* faults;
};

class SimLineSettings : public ::testing::TestWithParam<LineCase> {};

TEST_P(SimLineSettings, ReportsWhatTheProgramApplied) {
    TempDir dir;
    std::string link = dir.Path("com");
    SimProcess sim({"--link", link, "--exit-after", "1"});
    ASSERT_TRUE(sim.WaitFor("READY", 5000)) << sim.Report();
    int fd = OpenLink(link, GetParam().speed);
    ASSERT_GE(fd, 0);
    Send(fd, {0xEB, 0x98, 0x12});
    EXPECT_EQ(sim.Wait(5000), 0) << sim.Report();
    close(fd);
    EXPECT_EQ(sim.Line("LINE"), GetParam().line);
    EXPECT_NE(sim.Line("SUMMARY").find(GetParam().faults), std::string::npos) << sim.Report();
}

// The spaces around the faults piece keep " line-faults=1 " from matching line-faults=10.
const LineCase kLineCases[] = {
    {"Right", B1200, "LINE baud=1200 bits=8 parity=none stop=1 result=ok", " line-faults=0 "},
    {"WrongBaud", B9600, "LINE baud=9600 bits=8 parity=none stop=1 result=wrong",
     " line-faults=1 "},
};

INSTANTIATE_TEST_SUITE_P(Table, SimLineSettings, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimProgram, ReplacesStaleSymlinkButNoOtherFile) {
    TempDir dir;
    std::string link = dir.Path("com");
    ASSERT_EQ(symlink("/nonexistent/pts", link.c_str()), 0);
    {
        SimProcess sim({"--link", link, "--idle-exit", "50"});
        EXPECT_EQ(sim.Wait(5000), 0) << sim.Report();
        EXPECT_EQ(sim.Lines().front(), "READY link=" + link);
    }
    EXPECT_FALSE(IsSymlink(link));

    std::string file = dir.WriteFile("plain", {0x41});
    // A path that is a plain file is refused with status 2 and no output, and its content, the
    // single byte 0x41, is left as it was.
    SimProcess sim({"--link", file, "--idle-exit", "50"});
    EXPECT_EQ(sim.Wait(5000), 2);
    EXPECT_TRUE(sim.Lines().empty());
    EXPECT_EQ(TempDir::ReadFile(file), Bytes{0x41});
}

// The program marks the port exclusive while it holds it. The simulator keeps the
// terminal open between runs, so the mark would outlive the program's run and an
// ordinary user's next run would find the port busy. The ordinary user runs a copy of
// the simulator in the test's folder: the build tree may lie in a home of mode 0700.
TEST(SimProgram, PortIsFreeAgainForTheNextRunOfAnOrdinaryUser) {
    // As root, the simulator and the child below run as nobody, because TIOCEXCL does not bind
    // root; otherwise user stays -1 and the child skips the switch.
    const int kNobody = 65534;
    int user = geteuid() == 0 ? kNobody : -1;
    TempDir dir;
    // Mode 0777 lets nobody reach the folder and the program copy inside it.
    ASSERT_EQ(chmod(dir.Path(".").c_str(), 0777), 0);
    const std::string program = dir.Path("korvanto-sim");
    std::filesystem::copy_file(SimPath(), program);
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    std::string link = dir.Path("com");
    SimProcess sim({"--link", link}, user, program);
    ASSERT_TRUE(sim.WaitFor("READY", 5000)) << sim.Report();

    pid_t run = fork();
    if (run == 0) {
        // The group is set first, because after setuid to nobody the process could no longer
        // change it.
        if (user != -1 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(10);
        // Open, exclusive flock, then TIOCEXCL, as the program does; exit codes 10 to 13 tell
        // which step failed, as decoded in the message below.
        int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0)
            _exit(11);
        if (open(link.c_str(), O_RDWR | O_NOCTTY) >= 0)
            _exit(12); // a second open while the first holds it must fail
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // After the close, the exclusive mark must be gone, so a new open succeeds.
        fd = open(link.c_str(), O_RDWR | O_NOCTTY);
        _exit(fd >= 0 ? 0 : 13);
    }
    int status = -1;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no user, 11 first open, 12 not exclusive, 13 busy";
    EXPECT_EQ(sim.Stop(SIGTERM), 0) << sim.Report();
}

TEST(SimProgram, RefusesBadCommandLine) {
    // No arguments, a --link without a value, a non-number for --idle-exit, and an unknown option:
    // each must give status 2 before any output line.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--link"},
                                                 {"--link", "/tmp/x", "--idle-exit", "soon"},
                                                 {"--link", "/tmp/x", "--bogus", "1"}}) {
        SimProcess sim(args);
        EXPECT_EQ(sim.Wait(5000), 2);
        EXPECT_TRUE(sim.Lines().empty());
    }
}

} // namespace
