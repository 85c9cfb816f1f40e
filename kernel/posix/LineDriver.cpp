#include "kernel/LineDriver.h"

#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "kernel/CTtyDriver.h"

namespace {

std::mutex g_lock;
LineDriverSource g_source;

} // namespace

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
    LineDriverSource source;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        source = g_source;
    }
    return source ? source(fd) : nullptr;
}

void KernelSetLineDriverSource(LineDriverSource source) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_source = std::move(source);
}
