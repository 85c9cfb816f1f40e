// A port that korvanto-cli may not have: its report names the cause after the system's
// text. Real holders and real permissions: socat holding the simulated device's
// pseudo-terminal, and the program itself run as the ordinary user nobody on a
// pseudo-terminal only root may open.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/cli/CliTestSupport.h"

namespace {

const char* const kOpenFailedReport =
    "Schwerer Fehler: Konnte kein Handle für die \nserielle Schnittstelle bekommen!\n";

// Whether process pid has path open.
bool HasOpen(pid_t pid, const std::string& path) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd/";
    for (int fd = 0; fd < 64; ++fd) {
        char target[256] = {};
        const ssize_t n = readlink((dir + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n > 0 && path == target)
            return true;
    }
    return false;
}

// Runs program (with args) as nobody: uid and gid 65534, no other groups; stderr and
// the exit status.
CliResult RunAsNobody(const std::string& program, const std::vector<std::string>& args) {
    CliResult result{-1, "", ""};
    int err[2];
    if (pipe(err) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        char lang[] = "LC_ALL=C.UTF-8";
        char* env[] = {lang, nullptr};
        execve(program.c_str(), argv.data(), env);
        _exit(127);
    }
    close(err[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0)
        result.err.append(buf, static_cast<size_t>(n));
    close(err[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

using CliPortHolder = CliTest;

// socat holds the simulated device's terminal: the report names it, nothing is sent.
TEST_F(CliPortHolder, BusyPortNamesTheProgramThatHoldsIt) {
    StartSim();
    const std::string device = Device();
    const pid_t socat = fork();
    if (socat == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            dup2(null, fd);
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        execlp("socat", "socat", "-u", ("OPEN:" + device).c_str(), "STDOUT",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(socat, 0);
    for (int i = 0; i < 500 && !HasOpen(socat, device); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool bHeld = HasOpen(socat, device);

    const CliResult result = bHeld ? Run({"--erase"}) : CliResult{-1, "", ""};
    kill(socat, SIGKILL);
    waitpid(socat, nullptr, 0);
    ASSERT_TRUE(bHeld) << "socat did not open " << device;
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(result.err.rfind(kOpenFailedReport, 0), 0u) << result.err;
    const std::string holder = "belegt von socat (PID " + std::to_string(socat) + ")";
    EXPECT_TRUE(Holds(result.err, std::string(std::strerror(EBUSY)) + " (" + m_link +
                                      ")\nDie Schnittstelle ist " + holder))
        << result.err;
    EXPECT_EQ(StopSim(), std::vector<std::string>{}) << m_sim->Report();
}

// The program copied where nobody may run it (a build folder may lie in root's 0700
// home), on the simulated device's terminal with mode 0600: not permitted, and the
// report names the terminal's owner and group.
TEST_F(CliPortHolder, PortNotPermittedNamesItsGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    StartSim();
    const std::string device = Device();
    ASSERT_EQ(chmod(device.c_str(), 0600), 0);
    struct stat st;
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    const group* g = getgrgid(st.st_gid);
    const std::string groupName = g ? g->gr_name : std::to_string(st.st_gid);

    TempDir dir("/tmp"); // a folder the user nobody can reach
    ASSERT_FALSE(dir.Path().empty());
    const char* folder = dir.Path().c_str();
    const std::string program = dir.Path("korvanto-cli");
    std::error_code ec;
    std::filesystem::copy_file(KORVANTO_CLI_PATH, program, ec);
    const bool bCopied = !ec && chmod(folder, 0755) == 0 && chmod(program.c_str(), 0755) == 0;
    const CliResult result =
        bCopied ? RunAsNobody(program, {"--port", device, "--erase"}) : CliResult{-1, "", ""};
    ASSERT_TRUE(bCopied) << "could not copy the program to " << folder;

    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_EQ(result.err.rfind(kOpenFailedReport, 0), 0u) << result.err;
    EXPECT_TRUE(Holds(result.err, std::string(std::strerror(EACCES)) + " (" + device +
                                      ")\nDie Schnittstelle gehört „root“ und der Gruppe „" +
                                      groupName + "“; öffnen darf sie nur „root“ (Rechte 0600).\n"))
        << result.err;
    EXPECT_EQ(StopSim(), std::vector<std::string>{}) << m_sim->Report();
}

} // namespace
