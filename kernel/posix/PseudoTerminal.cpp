/*
 * Recognises pseudo-terminal slaves by their device's major number; KernelIsPseudoTerminal applies
 * that test to an open descriptor's character device, and a Unix98 slave also yields its index.
 */
#include "kernel/posix/PseudoTerminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

constexpr unsigned kBsdSlaveMajor = 3;
constexpr unsigned kUnix98FirstMajor = 136;
constexpr unsigned kUnix98LastMajor = 143;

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
    // Each Unix98 major holds 256 minors: major 137, minor 5 gives 1 * 256 + 5 = 261.
    return static_cast<int>((m - kUnix98FirstMajor) * 256 + minor(rdev));
}
