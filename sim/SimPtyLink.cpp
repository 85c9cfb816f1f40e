#include "sim/SimPtyLink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const double kReleaseEveryMs = 100;

void Complain(const char* what, const std::string& name) {
    std::fprintf(stderr, "korvanto-sim: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
}

// Every byte passes unchanged, with no flow control.
void MakeRaw(int fd) {
    termios t;
    if (tcgetattr(fd, &t) != 0)
        return;
    cfmakeraw(&t);
    t.c_iflag &= ~(IXOFF | IXANY | IXON);
    t.c_cflag &= ~CRTSCTS;
    t.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &t);
}

long BaudOf(speed_t speed) {
    static const struct {
        speed_t code;
        long baud;
    } kSpeeds[] = {{B0, 0},         {B50, 50},        {B75, 75},       {B110, 110},
                   {B134, 134},     {B150, 150},      {B200, 200},     {B300, 300},
                   {B600, 600},     {B1200, 1200},    {B1800, 1800},   {B2400, 2400},
                   {B4800, 4800},   {B9600, 9600},    {B19200, 19200}, {B38400, 38400},
                   {B57600, 57600}, {B115200, 115200}};
    for (const auto& s : kSpeeds)
        if (s.code == speed)
            return s.baud;
    return -1;
}

int BitsOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS6:
        return 6;
    case CS7:
        return 7;
    case CS8:
        return 8;
    default:
        return 5;
    }
}

} // namespace

SimPtyLink::~SimPtyLink() {
    RemoveLink();
    if (m_master >= 0)
        close(m_master);
}

bool SimPtyLink::Open() {
    return OpenMaster() && HoldSlave() && MakeLink();
}

bool SimPtyLink::OpenMaster() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        std::fprintf(stderr, "korvanto-sim: no pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    const char* name = ptsname(m_master);
    if (!name) {
        std::fprintf(stderr, "korvanto-sim: no slave name: %s\n", std::strerror(errno));
        return false;
    }
    m_slaveName = name;
    return true;
}

// Holding the slave open keeps the line up while the program closes and reopens it.
bool SimPtyLink::HoldSlave() {
    int slave = open(m_slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        Complain("cannot open", m_slaveName);
        return false;
    }
    MakeRaw(slave);
    if (!m_parking.Open() || !m_parking.Park(slave)) {
        Complain("cannot park", m_slaveName);
        close(slave);
        return false;
    }
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    return true;
}

// A symlink left behind by an earlier run is replaced; any other file is left alone.
bool SimPtyLink::MakeLink() {
    struct stat st;
    if (lstat(m_link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "korvanto-sim: %s exists and is no symlink\n", m_link.c_str());
            return false;
        }
        unlink(m_link.c_str());
    }
    if (symlink(m_slaveName.c_str(), m_link.c_str()) != 0) {
        Complain("cannot create", m_link);
        return false;
    }
    m_bLinked = true;
    return true;
}

// Only a link that still points at this terminal is removed: another run may have
// taken the path over since.
void SimPtyLink::RemoveLink() {
    if (!m_bLinked)
        return;
    m_bLinked = false;
    char target[4096];
    ssize_t n = readlink(m_link.c_str(), target, sizeof target - 1);
    if (n >= 0) {
        target[n] = '\0';
        if (m_slaveName == target)
            unlink(m_link.c_str());
    }
}

bool SimPtyLink::Settings(std::string& text, bool& wanted) const {
    termios t;
    if (tcgetattr(m_master, &t) != 0) {
        wanted = false;
        text = std::string("error=") + std::strerror(errno);
        return true;
    }
    const long baud = BaudOf(cfgetospeed(&t));
    const int bits = BitsOf(t.c_cflag);
    const char* parity = !(t.c_cflag & PARENB) ? "none" : (t.c_cflag & PARODD) ? "odd" : "even";
    const int stop = (t.c_cflag & CSTOPB) ? 2 : 1;
    wanted = baud == 1200 && bits == 8 && parity[0] == 'n' && stop == 1;
    text = "baud=" + std::to_string(baud) + " bits=" + std::to_string(bits) + " parity=" + parity +
           " stop=" + std::to_string(stop);
    return true;
}

// Root passes the exclusive mark anyway, so for root nothing is done (and no lock is
// ever taken) and no turn is wanted.
double SimPtyLink::Upkeep(double nowMs) {
    if (geteuid() == 0)
        return -1;
    ReleaseExclusive();
    return nowMs + kReleaseEveryMs;
}

// The program marks the port exclusive (TIOCEXCL). A real port forgets that when
// the program closes it; this terminal stays open in the simulator, so the mark
// would stay and the next run of an ordinary user would find the port busy. Once
// nobody holds the program's lock on the port any more, the mark is cleared.
// The slave is out of its parking for a few microseconds only: a program that opens
// the port just then finds it held by another process and refuses it.
void SimPtyLink::ReleaseExclusive() {
    const int slave = m_parking.Unpark();
    if (slave < 0)
        return;
    if (flock(slave, LOCK_EX | LOCK_NB) == 0) {
        ioctl(slave, TIOCNXCL);
        flock(slave, LOCK_UN);
    }
    if (!m_parking.Park(slave))
        close(slave); // the line may hang up between runs now; the next open brings it back
}
