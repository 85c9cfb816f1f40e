// The real driver of a serial port (CTtyDriver), and how a terminal's device number
// tells its driver: a usb-serial adapter, a pseudo-terminal, or a UART.
#include "kernel/linux/LineDriver.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace {

constexpr unsigned kBsdSlaveMajor = 3;
constexpr unsigned kUnix98FirstMajor = 136;
constexpr unsigned kUnix98LastMajor = 143;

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

class CTtyDriver : public CLineDriver {
public:
    explicit CTtyDriver(int fd);

    int Queued(std::size_t& nQueued) override;
    TxFlag Flag() override { return m_flag; }
    int TransmitterEmpty(bool& bEmpty) override;
    void Flush() override;

private:
    int m_fd;
    TxFlag m_flag;
};

} // namespace

bool KernelIsPseudoTerminalDevice(dev_t rdev) {
    return major(rdev) == kBsdSlaveMajor || KernelPtyIndex(rdev) >= 0;
}

bool KernelIsPseudoTerminal(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && KernelIsPseudoTerminalDevice(st.st_rdev);
}

int KernelPtyIndex(dev_t rdev) {
    const unsigned m = major(rdev);
    if (m < kUnix98FirstMajor || m > kUnix98LastMajor)
        return -1;
    return static_cast<int>((m - kUnix98FirstMajor) * 256 + minor(rdev));
}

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
