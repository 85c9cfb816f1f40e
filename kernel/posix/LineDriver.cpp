#include "kernel/posix/LineDriver.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "kernel/posix/CTtyDriver.h"
#include "kernel/posix/KernelHooks.h"

bool KernelIsPseudoTerminal(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m == 3 || (m >= 136 && m <= 143);
}

std::shared_ptr<CLineDriver> KernelLineDriver(int fd) {
    if (!KernelIsPseudoTerminal(fd))
        return std::make_shared<CTtyDriver>(fd);
    const std::shared_ptr<const KernelHooks> hooks = KernelCurrentHooks();
    return hooks && hooks->lineDrivers ? hooks->lineDrivers(fd) : nullptr;
}
