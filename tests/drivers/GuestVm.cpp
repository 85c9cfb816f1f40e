/*
 * Boots a QEMU x86_64 guest from a prebuilt kernel and a freshly packed initramfs, then drives it
 * over sockets. Its console, the 16550 UART, two USB serial adapters and the QMP monitor each have
 * a Unix socket in a temporary folder, where a ChardevTap listens. Boot checks the tools, the
 * build folder and the kernel, makes the folders and packs the initramfs. StartQemu creates the
 * listeners before QEMU starts, and Connect accepts every tap, waits for the guest's ready line
 * and opens QMP. After that, Start sends a command line to the console and Finish waits for the
 * end marker; Run does both, and Qmp and QmpEvent talk to the monitor.
 */
#include "tests/drivers/GuestVm.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The console line that ends a command, followed by its exit status; FindEnd looks for it.
const char* const kEndMarker = "@@END ";

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Checks each PATH folder for an executable file of that name, and falls back to /usr/bin:/bin
// when PATH is unset.
bool InPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (::access((dir + "/" + tool).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Whether the guest's own folders hide the host's path.
bool HiddenInTheGuest(const std::string& path) {
    // Each prefix carries a trailing slash, so a path such as /runner/x does not match /run/.
    for (const char* folder : {"/run/", "/dev/", "/proc/", "/sys/"})
        if (path.rfind(folder, 0) == 0)
            return true;
    return false;
}

// Starts a program (no shell between) with its output appended to log; its pid, or -1.
pid_t StartLogged(std::vector<std::string> args, const std::string& log) {
    // args is taken by value, so the pointers into it stay valid through fork and execvp in the
    // child.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    // Only the child takes this branch. The log is opened for appending, so the packing step and
    // QEMU share one qemu.log, with stdout and stderr both going to it.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // nothing outlives a test that was killed
        int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent gets the child's pid, or -1 when fork failed.
    return pid;
}

// Runs a program to its end; whether it exited 0.
bool RunLogged(const std::vector<std::string>& args, const std::string& log) {
    pid_t pid = StartLogged(args, log);
    int status = 0;
    // True only for a normal exit with status 0; a child killed by a signal, or one whose exec
    // failed (exit 127), counts as failed.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The end marker's position in text and the status after it; npos while it is incomplete.
std::size_t FindEnd(const std::string& text, int& nStatus) {
    // A marker counts only at the start of the text or right after a line feed, so a marker in the
    // middle of a line is passed over.
    std::size_t at = text.find(kEndMarker);
    while (at != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            std::size_t nl = text.find('\n', at);
            // While the status line has no line feed yet, nothing is reported, so a half-received
            // number such as "1" of "12" is never parsed.
            if (nl == std::string::npos)
                return std::string::npos;
            // "out\n@@END 3\n" gives at = 4 and nStatus = 3.
            nStatus = std::atoi(text.c_str() + at + std::string(kEndMarker).size());
            return at;
        }
        at = text.find(kEndMarker, at + 1);
    }
    return std::string::npos;
}

std::vector<std::string> QemuArguments(const std::string& sockets, const std::string& initrd) {
    const std::string kernel = std::string(KORVANTO_GUEST_KERNEL_DIR) + "/vmlinux";
    // QEMU's socket chardevs without a server option connect as clients, here to the taps' socket
    // paths.
    auto chardev = [&](const char* id) {
        return std::string("socket,id=") + id + ",path=" + sockets + "/" + id;
    };
    // With panic=-1 a kernel panic reboots at once, and -no-reboot turns that reboot into QEMU
    // exiting.
    return {"qemu-system-x86_64", "-accel", "tcg", "-nodefaults", "-display", "none", "-no-reboot",
            "-m", "1024", "-kernel", kernel, "-initrd", initrd, "-append",
            "console=ttyS0 loglevel=1 panic=-1",
            // the console on ttyS0, the 16550 under test as ttyS1
            "-chardev", chardev("con"), "-serial", "chardev:con", "-chardev", chardev("s1"),
            "-device", "isa-serial,chardev=s1,index=1",
            // two of QEMU's FTDI FT232B on an xHCI controller, each in a port of its own:
            // ttyUSB0 and ttyUSB1
            "-device", "qemu-xhci,id=xhci", "-chardev", chardev("u1"), "-device",
            "usb-serial,bus=xhci.0,port=1,chardev=u1,id=usbser0", "-chardev", chardev("u2"),
            "-device", "usb-serial,bus=xhci.0,port=2,chardev=u2,id=usbser1",
            // the monitor, for pulling the adapter out and putting it back
            "-chardev", chardev("qmp"), "-mon", "chardev=qmp,mode=control",
            // the host's root, read-only
            "-virtfs",
            "local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap"};
}

} // namespace

GuestVm::GuestVm() = default;

// QEMU is killed and reaped first; then the taps are dropped before the temporary folders, because
// their sockets lie in m_sockets.
GuestVm::~GuestVm() {
    if (m_qemu > 0) {
        ::kill(m_qemu, SIGKILL);
        ::waitpid(m_qemu, nullptr, 0);
    }
    m_console.reset();
    m_uart.reset();
    m_usb.reset();
    m_usb2.reset();
    m_qmp.reset();
    m_sockets.reset();
    m_work.reset();
    m_everyone.reset();
}

// Quotes a word for a POSIX shell by closing the quote around each single quote: it's becomes
// 'it'\''s'.
std::string GuestVm::Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string GuestVm::LogTail() {
    std::ifstream log(SharedFolder() + "/qemu.log");
    std::stringstream text;
    text << log.rdbuf();
    std::string s = text.str();
    // Keeps only the last 2000 characters so that error texts stay short.
    return s.size() > 2000 ? s.substr(s.size() - 2000) : s;
}

bool GuestVm::Boot(std::string& error) {
    const std::string kernelDir = KORVANTO_GUEST_KERNEL_DIR;
    for (const char* tool : {"qemu-system-x86_64", "cpio", "busybox"})
        if (!InPath(tool)) {
            error = std::string(tool) + " is missing: scripts/setup installs it";
            return false;
        }
    if (HiddenInTheGuest(KORVANTO_DRIVERS_WORK_DIR)) {
        error = std::string("the build tree ") + KORVANTO_DRIVERS_WORK_DIR +
                " lies in a folder the guest has its own of (/run, /dev, /proc, /sys): "
                "build elsewhere";
        return false;
    }
    if (!Exists(kernelDir + "/vmlinux")) {
        error = "no guest kernel in " + kernelDir + ": scripts/setup unpacks it";
        return false;
    }
    // m_work lies in the build tree, which the guest must see through the host's root; m_everyone
    // is set to 0755 below so that any guest user can read it.
    m_sockets = std::make_unique<TempDir>("/tmp");
    m_work = std::make_unique<TempDir>(KORVANTO_DRIVERS_WORK_DIR);
    m_everyone = std::make_unique<TempDir>("/tmp");
    // An empty Path means the TempDir could not be made.
    if (m_sockets->Path().empty() || m_work->Path().empty() || m_everyone->Path().empty() ||
        ::chmod(m_everyone->Path().c_str(), 0755) != 0) {
        error = "cannot make the guest's folders";
        return false;
    }
    const std::string initrd = m_work->Path("initrd.cpio");
    // The packing script's output goes to the same log, so a failure shows it in LogTail.
    if (!RunLogged(
            {std::string(KORVANTO_DRIVERS_SOURCE_DIR) + "/make-initramfs.sh", kernelDir, initrd},
            m_work->Path("qemu.log"))) {
        error = "packing the initramfs failed: " + LogTail();
        return false;
    }
    // Connect runs only if QEMU was started.
    return StartQemu(initrd, error) && Connect(error);
}

bool GuestVm::StartQemu(const std::string& initrd, std::string& error) {
    // The listeners must exist before QEMU starts, since QEMU connects to these paths as it comes
    // up.
    m_console = std::make_unique<ChardevTap>(m_sockets->Path("con"));
    m_uart = std::make_unique<ChardevTap>(m_sockets->Path("s1"));
    m_usb = std::make_unique<ChardevTap>(m_sockets->Path("u1"));
    m_usb2 = std::make_unique<ChardevTap>(m_sockets->Path("u2"));
    m_qmp = std::make_unique<ChardevTap>(m_sockets->Path("qmp"));
    for (ChardevTap* tap : {m_console.get(), m_uart.get(), m_usb.get(), m_usb2.get(), m_qmp.get()})
        if (!tap->Ok()) {
            error = "cannot listen on " + tap->Path();
            return false;
        }
    // If exec fails, the child only writes exit 127 to the log; that shows later as an Accept
    // timeout in Connect.
    m_qemu = StartLogged(QemuArguments(m_sockets->Path(), initrd), m_work->Path("qemu.log"));
    if (m_qemu < 0) {
        error = "cannot start QEMU";
        return false;
    }
    return true;
}

bool GuestVm::Connect(std::string& error) {
    for (ChardevTap* tap : {m_console.get(), m_uart.get(), m_usb.get(), m_usb2.get(), m_qmp.get()})
        if (!tap->Accept(seconds(20))) {
            error = "QEMU did not connect to " + tap->Path() + ": " + LogTail();
            return false;
        }
    // Up to 90 seconds for the guest to print its ready line; TCG emulates the whole CPU, so
    // booting is slow.
    const bool bReady = m_console->WaitFor(
        [](const ChardevTap::Bytes& b) {
            return std::string(b.begin(), b.end()).find("@@READY\n") != std::string::npos;
        },
        seconds(90));
    if (!bReady) {
        error = "the guest did not start; console: " + m_console->Text() + "\n" + LogTail();
        return false;
    }
    // QMP accepts no other command before qmp_capabilities; a reply without "return" means the
    // handshake failed.
    if (Qmp(R"({"execute":"qmp_capabilities"})", seconds(10)).find("return") == std::string::npos) {
        error = "QMP did not answer: " + m_qmp->Text();
        return false;
    }
    return true;
}

void GuestVm::Start(const std::string& command) {
    m_bStarted = true;
    // Clearing the console first means Finish and Finished see only this command's output.
    m_console->Clear();
    m_console->Send(command + "\n");
}

// Copies the file into m_everyone under its own file name, replacing any earlier copy of that
// name, and makes it 0755; on any failure it returns an empty path.
std::string GuestVm::ForEveryUser(const std::string& path) {
    const std::string copy =
        m_everyone->Path() + "/" + std::filesystem::path(path).filename().string();
    std::error_code ec;
    if (!std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing,
                                    ec))
        return "";
    std::filesystem::permissions(copy, std::filesystem::perms(0755), ec);
    return ec ? "" : copy;
}

GuestCommand GuestVm::Finish(std::chrono::seconds timeout) {
    GuestCommand result;
    int nStatus = -1;
    // The predicate sees the whole console text on each call and is satisfied once the end line is
    // complete.
    result.bFinished = m_console->WaitFor(
        [&](const ChardevTap::Bytes& b) {
            return FindEnd(std::string(b.begin(), b.end()), nStatus) != std::string::npos;
        },
        timeout);
    // The text is read again after the wait, so output is everything before the marker. On a
    // timeout, output is all the text so far and nStatus is -1.
    std::string text = m_console->Text();
    std::size_t end = FindEnd(text, nStatus);
    result.nStatus = result.bFinished ? nStatus : -1;
    result.output = end == std::string::npos ? text : text.substr(0, end);
    return result;
}

// Checks without waiting; the status is discarded.
bool GuestVm::Finished() {
    int nStatus = -1;
    return FindEnd(m_console->Text(), nStatus) != std::string::npos;
}

GuestCommand GuestVm::Run(const std::string& command, std::chrono::seconds timeout) {
    Start(command);
    return Finish(timeout);
}

std::string GuestVm::Qmp(const std::string& json, std::chrono::seconds timeout) {
    // Clearing first keeps an earlier reply from being taken for this one.
    m_qmp->Clear();
    m_qmp->Send(json + "\n");
    std::string reply;
    m_qmp->WaitFor(
        [&](const ChardevTap::Bytes& b) {
            std::string text(b.begin(), b.end());
            std::stringstream lines(text);
            std::string line;
            // Event lines carry neither key and are skipped; the first line with a return or an
            // error is the reply. On a timeout, reply stays empty.
            while (std::getline(lines, line))
                if (line.find("\"return\"") != std::string::npos ||
                    line.find("\"error\"") != std::string::npos) {
                    reply = line;
                    return true;
                }
            return false;
        },
        timeout);
    return reply;
}

bool GuestVm::QmpEvent(const std::string& name, std::chrono::seconds timeout) {
    // Matches QMP's own spacing after the colon. There is no Clear here, so an event that arrived
    // since the last Qmp call counts too.
    const std::string event = "\"event\": \"" + name + "\"";
    return m_qmp->WaitFor(
        [&](const ChardevTap::Bytes& b) {
            return std::string(b.begin(), b.end()).find(event) != std::string::npos;
        },
        timeout);
}
