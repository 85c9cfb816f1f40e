// The program's own link and jobs, run inside the guest on a real driver. One run is
// what the panel does with its ticked jobs: open the port, run the jobs in the order
// given on one link, close it. Every step is printed as it happens, one line each:
//   @TAG<TAB>open<TAB>ok<TAB>ms
//   @TAG<TAB>box<TAB>ms-since-start<TAB>error<TAB>caption<TAB>text<TAB>system-text<TAB>
//       ms-since-the-bar-last-moved (a failed write: how long the write took)
//   @TAG<TAB>termios<TAB>ispeed ospeed csize parenb cstopb crtscts raw start stop eof hupcl
//   @TAG<TAB>while<TAB>status            (--while-open: a command run while the port is held)
//   @TAG<TAB>job<TAB>name<TAB>result<TAB>ms<TAB>bar-position-at-the-end
//   @TAG<TAB>close<TAB>ms
//   @TAG<TAB>left<TAB>descriptors-on-the-port<TAB>lock-files
//   @TAG<TAB>free<TAB>ok                 (--free: a fresh link opens the port afterwards)
//   @TAG<TAB>end
// Texts are escaped: backslash, line feed and tab as \\, \n, \t.
//   guest-run [--tag T] [--settings] [--while-open CMD] [--free] [--image FILE] COMn JOB...
//   guest-run --tag T --try-open PATH   (a plain open(2); prints @T<TAB>tryopen<TAB>errno)
// Jobs: transfer erase blank write verify lock.
#include <QApplication>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "device/CDeviceLink.h"
#include "tests/device/DeviceTestSupport.h"
#include "ui/CProgressCtrl.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string tag = "run";
    std::string port;
    std::string image;
    std::string whileOpen;
    std::string tryOpen;
    bool bSettings = false;
    bool bFree = false;
    std::vector<std::string> jobs;
};

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

std::string g_tag;

void Print(const std::string& kind, const std::vector<std::string>& fields = {}) {
    std::string line = "@" + g_tag + "\t" + kind;
    for (const std::string& f : fields)
        line += "\t" + Escape(f);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

long MsSince(Clock::time_point t) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool bHasValue = i + 1 < argc;
        if (a == "--tag" && bHasValue)
            o.tag = argv[++i];
        else if (a == "--image" && bHasValue)
            o.image = argv[++i];
        else if (a == "--while-open" && bHasValue)
            o.whileOpen = argv[++i];
        else if (a == "--try-open" && bHasValue)
            o.tryOpen = argv[++i];
        else if (a == "--settings")
            o.bSettings = true;
        else if (a == "--free")
            o.bFree = true;
        else if (o.port.empty() && o.tryOpen.empty())
            o.port = a;
        else
            o.jobs.push_back(a);
    }
    return !o.port.empty() || !o.tryOpen.empty();
}

// The device the port name stands for, as the link finds it.
std::string DevicePath(const std::string& port) {
    const char* value = std::getenv(("KORVANTO_" + port).c_str());
    return value ? value : "";
}

int TryOpen(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    Print("tryopen", {std::to_string(fd < 0 ? errno : 0)});
    if (fd >= 0)
        ::close(fd);
    return 0;
}

// The port's settings as the driver shows them to another descriptor.
void PrintSettings(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) {
        Print("termios", {"error", std::to_string(errno)});
        if (fd >= 0)
            ::close(fd);
        return;
    }
    ::close(fd);
    const int csize = (t.c_cflag & CSIZE) == CS8 ? 8 : (t.c_cflag & CSIZE) == CS7 ? 7 : 6;
    const bool bRaw = !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
                      !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF)) &&
                      t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
    auto speed = [](speed_t s) {
        return s == B1200 ? std::string("1200") : s == B9600 ? std::string("9600") : "other";
    };
    Print("termios",
          {speed(cfgetispeed(&t)), speed(cfgetospeed(&t)), std::to_string(csize),
           std::to_string((t.c_cflag & PARENB) != 0), std::to_string((t.c_cflag & CSTOPB) != 0),
           std::to_string((t.c_cflag & CRTSCTS) != 0), std::to_string(bRaw),
           std::to_string(t.c_cc[VSTART]), std::to_string(t.c_cc[VSTOP]),
           std::to_string(t.c_cc[VEOF]), std::to_string((t.c_cflag & HUPCL) != 0)});
}

BOOL RunJob(CDeviceLink& link, const std::string& job, CProgressCtrl* bar, const CString& image) {
    if (job == "transfer")
        return link.TransferTest(bar);
    if (job == "erase")
        return link.Erase(bar);
    if (job == "blank")
        return link.BlankTest(bar);
    if (job == "write")
        return link.Write(bar, image);
    if (job == "verify")
        return link.Verify(bar, image);
    if (job == "lock")
        return link.WriteLockBits(bar);
    Print("unknown-job", {job});
    return FALSE;
}

// This process's descriptors on the device (also one whose device went away).
int DescriptorsOn(const std::string& device) {
    int n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (dirent* e = d ? ::readdir(d) : nullptr) {
        char target[4096];
        const std::string fd = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t len = ::readlink(fd.c_str(), target, sizeof target - 1);
        if (len > 0 && std::string(target, static_cast<std::size_t>(len)).rfind(device, 0) == 0)
            ++n;
    }
    if (d)
        ::closedir(d);
    return n;
}

std::string LockFiles() {
    std::string names;
    DIR* d = ::opendir("/var/lock");
    while (dirent* e = d ? ::readdir(d) : nullptr)
        if (std::strncmp(e->d_name, "LCK..", 5) == 0)
            names += std::string(names.empty() ? "" : " ") + e->d_name;
    if (d)
        ::closedir(d);
    return names;
}

// Runs the jobs on one link; closing gets the moment the link starts to close the port.
void RunLink(const Options& o, CProgressCtrl* bar, Clock::time_point& closing) {
    const CString image(o.image.c_str());
    auto t = Clock::now();
    CDeviceLink link(o.port.c_str());
    Print("open", {std::to_string(link.m_bOpen), std::to_string(MsSince(t))});
    if (link.m_bOpen && o.bSettings)
        PrintSettings(DevicePath(o.port));
    if (link.m_bOpen && !o.whileOpen.empty()) {
        std::fflush(stdout);
        Print("while", {std::to_string(std::system(o.whileOpen.c_str()))});
    }
    for (const std::string& job : link.m_bOpen ? o.jobs : std::vector<std::string>{}) {
        t = Clock::now();
        const BOOL bResult = RunJob(link, job, bar, image);
        Print("job", {job, std::to_string(bResult), std::to_string(MsSince(t)),
                      std::to_string(bar->GetPos())});
    }
    closing = Clock::now(); // the link closes the port at the end of this scope
}

int Run(const Options& o) {
    const auto start = Clock::now();
    BarSpy bar;
    auto moved = start; // each job moves the bar after every byte it sent
    bar.onStep = [&](const BarStep&) { moved = Clock::now(); };
    BoxLog boxes;
    boxes.onBox = [&](const Box& b) {
        Print("box", {std::to_string(MsSince(start)), std::to_string(b.dwError), b.caption, b.text,
                      b.systemText, std::to_string(MsSince(moved))});
    };
    auto closing = Clock::now();
    RunLink(o, bar.Bar(), closing);
    Print("close", {std::to_string(MsSince(closing))});
    Print("left", {std::to_string(DescriptorsOn(DevicePath(o.port))), LockFiles()});
    if (o.bFree) {
        CDeviceLink again(o.port.c_str());
        Print("free", {std::to_string(again.m_bOpen)});
    }
    Print("end");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: %s [options] COMn JOB... | --try-open PATH\n", argv[0]);
        return 2;
    }
    g_tag = o.tag;
    if (!o.tryOpen.empty())
        return TryOpen(o.tryOpen);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return Run(o);
}
