/*
 * Tells a pseudo-terminal by its character device number. A pseudo-terminal gets no line driver
 * (nullptr); any other descriptor gets a CTtyDriver.
 */
#include "kernel/posix/LineDriver.h"

#include <sys/stat.h>

#include "kernel/posix/CTtyDriver.h"
#include "kernel/posix/PseudoTerminal.h"

bool KernelIsPseudoTerminal(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && KernelIsPseudoTerminalDevice(st.st_rdev);
}

std::shared_ptr<CLineDriver> KernelLineDriver(int fd) {
    if (KernelIsPseudoTerminal(fd))
        return nullptr;
    return std::make_shared<CTtyDriver>(fd);
}
