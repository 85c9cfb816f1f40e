// A refused port says why, in one German line after the system's text and the device:
// the programs that hold it (real ones: a shell with the port open, socat on it, this
// program's own second handle), the group that may open it (a pseudo-terminal opened by
// the ordinary user nobody), an adapter under /dev/serial/by-id/ that is not plugged in.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "KernelTestSupport.h"
#include "kernel/Kernel.h"

namespace {

const char* const kOtherUser =
    "von einem Programm eines anderen Benutzers, etwa ModemManager oder brltty";

using ktest::OpenPort;

// The report's system text for the open that just failed.
std::string RefusalText() {
    return ktest::SystemText(GetLastError()).value_or("(no text)");
}

// What the system says, the device, and the cause when there is one.
std::string Expected(int err, const std::string& path, const std::string& cause) {
    return std::string(std::strerror(err)) + " (" + path + ")" +
           (cause.empty() ? "" : "\n" + cause);
}

// Whether process pid has path open (as one of its descriptors).
bool HasOpen(pid_t pid, const std::string& path) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd/";
    for (int fd = 0; fd < 64; ++fd) {
        char target[256] = {};
        const ssize_t n = ::readlink((dir + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n > 0 && path == target)
            return true;
    }
    return false;
}

// A program of its own, started with nothing of this process's descriptors; its stdin
// is a pipe kept open until it is ended, stdout and stderr go nowhere.
class Program {
public:
    explicit Program(const std::vector<std::string>& argv) {
        int in[2];
        if (::pipe(in) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            for (int fd = 3; fd < 1024; ++fd)
                ::close(fd);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        m_stdin = in[1];
    }
    ~Program() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_stdin >= 0)
            ::close(m_stdin);
    }
    pid_t pid() const { return m_pid; }
    // Waits until the program has path open.
    bool Holds(const std::string& path) const {
        for (int i = 0; i < 500; ++i) {
            if (HasOpen(m_pid, path))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
};

// The holders a test starts on the port, each as the program it is.
std::vector<std::string> HolderCommand(const std::string& name, const std::string& path) {
    if (name == "sh") // a shell with the port open on descriptor 3, waiting for a line
        return {"sh", "-c", "exec 3<>\"$0\" && read -r line", path};
    return {"socat", "-u", "OPEN:" + path, "STDOUT"}; // a terminal program on the port
}

const char* const kBrlttySays = " brltty läuft und nimmt USB-Seriell-Adapter für Braillezeilen "
                                "in Beschlag (ohne Braillezeile: „sudo apt-get remove brltty“).";

// Whether a process named brltty runs on this machine.
bool BrlttyRuns() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "brltty")
            return true;
    }
    return false;
}

// "Die Schnittstelle ist belegt von ..." as this process would say it: root sees every
// holder; an ordinary user is told of other users' programs as a possibility; a machine
// that runs brltty (a desktop with braille support) hears of it.
std::string BusyCause(const std::string& holders, bool bBrltty = BrlttyRuns()) {
    return "Die Schnittstelle ist belegt von " + holders +
           (::geteuid() == 0 ? std::string(".")
                             : std::string(", vielleicht auch ") + kOtherUser + ".") +
           (bBrltty ? kBrlttySays : "");
}

// A process that calls itself brltty is seen by every test running beside it: the tests
// hold a lock on this test program's own file shared, the one that starts such a
// process holds it alone meanwhile.
int OpenBrlttyLock() {
    return ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
}

class PortRefusal : public ::testing::Test {
protected:
    Pty m_pty;
    std::unique_ptr<ktest::ScopedEnv> m_env;
    int m_brlttyLock = -1;

    void SetUp() override {
        m_brlttyLock = OpenBrlttyLock();
        ASSERT_GE(m_brlttyLock, 0) << std::strerror(errno);
        ASSERT_EQ(::flock(m_brlttyLock, LOCK_SH), 0) << std::strerror(errno);
        ASSERT_TRUE(m_pty.Ok());
        m_pty.CloseSlave();
        m_env = std::make_unique<ktest::ScopedEnv>("KORVANTO_COM1", m_pty.Path().c_str());
    }
    void TearDown() override {
        if (m_brlttyLock >= 0)
            ::close(m_brlttyLock);
    }
    void ExpectRefused(int err, const std::string& cause) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(OpenPort("COM1"), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(err));
        EXPECT_EQ(RefusalText(), Expected(err, m_pty.Path(), cause));
    }
};

struct BusyCase {
    const char* name;
    std::vector<std::string> holders; // started in this order, named in the order of their pids
};

void PrintTo(const BusyCase& c, std::ostream* os) {
    *os << c.name;
}

const BusyCase kBusyCases[] = {
    {"Shell", {"sh"}},
    {"Socat", {"socat"}},
    {"ShellAndSocat", {"sh", "socat"}},
};

class PortRefusalBusy : public PortRefusal, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(PortRefusalBusy, NamesEveryHolderByNameAndPid) {
    std::vector<std::unique_ptr<Program>> programs;
    std::string named;
    for (const std::string& holder : GetParam().holders) {
        programs.push_back(std::make_unique<Program>(HolderCommand(holder, m_pty.Path())));
        ASSERT_TRUE(programs.back()->Holds(m_pty.Path())) << holder << " did not open the port";
        named += (named.empty() ? "" : " und ") + holder + " (PID " +
                 std::to_string(programs.back()->pid()) + ")";
    }
    ExpectRefused(EBUSY, BusyCause(named));
}

INSTANTIATE_TEST_SUITE_P(Holders, PortRefusalBusy, ::testing::ValuesIn(kBusyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A run of this program that still holds the port (a second run started from the panel
// while a report of the first is open) is named as well: it is a holder like any other.
TEST_F(PortRefusal, ThisProgramsOwnOpenHandleIsNamed) {
    HANDLE first = OpenPort("COM1");
    ASSERT_NE(first, INVALID_HANDLE_VALUE) << GetLastError();
    char self[16] = {};
    ASSERT_EQ(::prctl(PR_GET_NAME, self), 0);
    ExpectRefused(EBUSY,
                  BusyCause(std::string(self) + " (PID " + std::to_string(::getpid()) + ")"));
    EXPECT_TRUE(CloseHandle(first));
}

// While brltty runs, a busy port says what brltty does with USB serial adapters.
TEST_F(PortRefusal, RunningBrlttyIsPointedOut) {
    Program holder(HolderCommand("sh", m_pty.Path()));
    ASSERT_TRUE(holder.Holds(m_pty.Path()));
    const std::string named = "sh (PID " + std::to_string(holder.pid()) + ")";
    if (BrlttyRuns())
        GTEST_SKIP() << "brltty runs on this machine: the port cannot be refused without it";
    ExpectRefused(EBUSY, BusyCause(named, false));

    // A process of this test that calls itself brltty, holding nothing of the port.
    ASSERT_EQ(::flock(m_brlttyLock, LOCK_EX), 0) << std::strerror(errno);
    ktest::WaitingChild brltty([] { return ::prctl(PR_SET_NAME, "brltty") == 0; });
    ASSERT_TRUE(brltty.ready());
    ExpectRefused(EBUSY, BusyCause(named, true));
}

// The pseudo-terminal's mode and group as a real port's would be; opened by nobody
// (uid 65534, no groups) in a child process, which hands back the report's text.
struct PermissionCase {
    const char* name;
    mode_t mode;
    const char* group; // "" keeps the pseudo-terminal's own group
    const char* cause; // @G@ stands for the group's name
};

void PrintTo(const PermissionCase& c, std::ostream* os) {
    *os << c.name;
}

const PermissionCase kPermissionCases[] = {
    {"OwnerOnly", 0600, "",
     "Die Schnittstelle gehört „root“ und der Gruppe „@G@“; öffnen darf sie nur „root“ (Rechte "
     "0600)."},
    {"GroupDialout", 0660, "dialout",
     "Die Schnittstelle gehört der Gruppe „@G@“: einen USB-Adapter gibt die udev-Regel des "
     "Pakets korvanto dem Benutzer am Rechner selbst frei (nicht über ssh), sonst hilft "
     "„sudo adduser $USER @G@“ und neu anmelden."},
};

class PortRefusalPermission : public PortRefusal,
                              public ::testing::WithParamInterface<PermissionCase> {};

// The report's text of an open of COM1 by nobody.
std::string RefusalTextAsNobody() {
    int out[2];
    if (::pipe(out) != 0)
        return "(no pipe)";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(1);
        const HANDLE h = OpenPort("COM1");
        const std::string said = h == INVALID_HANDLE_VALUE
                                     ? std::to_string(GetLastError()) + " " + RefusalText()
                                     : "opened";
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h); // _exit runs no exit handler: the lock file goes here

        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buf[1024];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        said.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = -1;
    ::waitpid(pid, &status, 0);
    return said;
}

// A program of another user (root here, as ModemManager is) that holds the port with
// TIOCEXCL: an ordinary user may not see it, and is told of it as a possibility.
TEST_F(PortRefusal, HolderOfAnotherUserIsNamedAsAPossibility) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to be the other user";
    ASSERT_EQ(::chmod(m_pty.Path().c_str(), 0666), 0);
    const std::string path = m_pty.Path();
    ktest::WaitingChild holder([&path] {
        const int port = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        return port >= 0 && ::ioctl(port, TIOCEXCL) == 0;
    });
    const bool bHolding = holder.ready();
    const std::string said = bHolding ? RefusalTextAsNobody() : "";
    holder.End();
    ASSERT_TRUE(bHolding);
    EXPECT_EQ(said, std::to_string(EBUSY) + " " +
                        Expected(EBUSY, m_pty.Path(),
                                 std::string("Die Schnittstelle ist vermutlich belegt ") +
                                     kOtherUser + "." + (BrlttyRuns() ? kBrlttySays : "")));
}

TEST_P(PortRefusalPermission, NamesTheGroupAndTheWaysIn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the port to another user";
    const PermissionCase& c = GetParam();
    struct stat st;
    ASSERT_EQ(::stat(m_pty.Path().c_str(), &st), 0);
    gid_t gid = st.st_gid;
    if (*c.group) {
        const group* g = ::getgrnam(c.group);
        ASSERT_NE(g, nullptr) << "no group " << c.group;
        gid = g->gr_gid;
    }
    ASSERT_EQ(::chown(m_pty.Path().c_str(), 0, gid), 0);
    ASSERT_EQ(::chmod(m_pty.Path().c_str(), c.mode), 0);
    const group* g = ::getgrgid(gid);
    std::string cause = c.cause;
    const std::string name = g ? g->gr_name : std::to_string(gid);
    for (std::size_t at; (at = cause.find("@G@")) != std::string::npos;)
        cause.replace(at, 3, name);

    EXPECT_EQ(RefusalTextAsNobody(),
              std::to_string(EACCES) + " " + Expected(EACCES, m_pty.Path(), cause));
}

INSTANTIATE_TEST_SUITE_P(Modes, PortRefusalPermission, ::testing::ValuesIn(kPermissionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A path under /dev/serial/ leads to an adapter only while it is plugged in; any other
// path that leads nowhere gets no cause. As COMn and as the port's path itself.
// What a link's missing adapter is told by: "ls" of the link's folder shows the adapters
// plugged in; without any, udev has not made the folder, and the user is told so.
std::string NotPluggedIn(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "Der USB-Adapter ist nicht eingesteckt: „ls -l " + folder +
               "“ zeigt die eingesteckten.";
    return "Der USB-Adapter ist nicht eingesteckt, und gerade ist gar keiner eingesteckt: den "
           "Ordner " +
           folder + " gibt es nur, solange einer eingesteckt ist.";
}

struct MissingCase {
    const char* name;
    const char* path;
    bool bViaCom1;
    const char* folder; // the link's folder, nullptr for no link
};

void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kById = "/dev/serial/by-id/usb-Korvanto_Test_Adapter_KT000000-if00-port0";

const MissingCase kMissingCases[] = {
    {"ByIdAsCom1", kById, true, "/dev/serial/by-id/"},
    {"ByIdAsPath", kById, false, "/dev/serial/by-id/"},
    {"ByPathAsCom1", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:9:1.0-port0", true,
     "/dev/serial/by-path/"},
    {"OtherDevicePath", "/dev/korvanto-no-such-tty", false, nullptr},
};

class PortRefusalMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(PortRefusalMissing, SaysWhenTheAdapterIsNotPluggedIn) {
    const MissingCase& c = GetParam();
    ktest::ScopedEnv env("KORVANTO_COM1", c.path);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OpenPort(c.bViaCom1 ? "COM1" : c.path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOENT));
    EXPECT_EQ(RefusalText(), Expected(ENOENT, c.path, c.folder ? NotPluggedIn(c.folder) : ""));
}

INSTANTIATE_TEST_SUITE_P(Paths, PortRefusalMissing, ::testing::ValuesIn(kMissingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
