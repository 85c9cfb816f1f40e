// Linux: COMn opens the device that KORVANTO_COMn names, else /dev/ttyS<n-1>.
#include "kernel/PortName.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The path a port name opens: COMn mapped, links followed where they lead somewhere.
std::string OpenedPath(const std::string& strName) {
    const std::string strPath = PortDeviceName(strName);
    char resolved[PATH_MAX];
    return ::realpath(strPath.c_str(), resolved) ? std::string(resolved) : strPath;
}

} // namespace

std::string ComPortDeviceName(int n) {
    const std::string strVariable = "KORVANTO_COM" + std::to_string(n);
    const char* pszValue = std::getenv(strVariable.c_str());
    return pszValue && *pszValue ? pszValue : "/dev/ttyS" + std::to_string(n - 1);
}

PortNaming SystemPortNaming() {
    return PortNaming::DevicePaths;
}

// One device by its number (a terminal reached through two device files too), else one
// file; a name that leads nowhere is the same port only as the same path.
bool SamePort(const std::string& strA, const std::string& strB) {
    const std::string strPathA = OpenedPath(strA), strPathB = OpenedPath(strB);
    struct stat a {
    }, b{};
    if (::stat(strPathA.c_str(), &a) != 0 || ::stat(strPathB.c_str(), &b) != 0)
        return strPathA == strPathB;
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string SystemDeviceName(const std::string&) {
    return std::string();
}
