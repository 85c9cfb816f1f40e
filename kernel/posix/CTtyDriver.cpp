#include "kernel/posix/CTtyDriver.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include "kernel/posix/PseudoTerminal.h"

namespace {

// The usb-serial core's terminals (ttyUSB*). Its drivers that answer TIOCSERGETLSR
// (ftdi_sio) answer from the adapter's last status packet, which comes once per
// latency-timer period (16 ms by default); QEMU's FTDI adapter never reports its
// transmitter empty in them.
constexpr unsigned kUsbSerialMajor = 188;

bool IsUsbSerial(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kUsbSerialMajor;
}

TxFlag FlagOf(int fd) {
    if (IsUsbSerial(fd))
        return TxFlag::Stale; // where answered at all (most USB drivers give ENOTTY)
    int lsr = 0;
    return ::ioctl(fd, TIOCSERGETLSR, &lsr) == 0 ? TxFlag::Live : TxFlag::None;
}

} // namespace

CTtyDriver::CTtyDriver(int fd) : m_fd(fd), m_flag(FlagOf(fd)) {}

int CTtyDriver::Queued(std::size_t& nQueued) {
    int n = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &n) != 0)
        return errno;
    nQueued = n > 0 ? static_cast<std::size_t>(n) : 0;
    return 0;
}

int CTtyDriver::TransmitterEmpty(bool& bEmpty) {
    int lsr = 0;
    if (::ioctl(m_fd, TIOCSERGETLSR, &lsr) != 0)
        return errno;
    bEmpty = (lsr & TIOCSER_TEMT) != 0;
    return 0;
}

void CTtyDriver::Flush() {
    ::tcflush(m_fd, TCOFLUSH);
}

std::shared_ptr<CLineDriver> KernelLineDriver(int fd) {
    if (KernelIsPseudoTerminal(fd))
        return nullptr;
    return std::make_shared<CTtyDriver>(fd);
}
