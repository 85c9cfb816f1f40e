// POSIX: the machine, the processes and the user's data folder.
#include "kernel/ProcessApi.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "kernel/PortName.h"
#include "kernel/linux/PortId.h"

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}

std::string ComputerName() {
    char szName[HOST_NAME_MAX + 1] = {};
    if (::gethostname(szName, sizeof szName - 1) != 0)
        return std::string();
    return szName;
}

// Signal 0 asks only whether the process exists; EPERM: it does, as another user's.
BOOL ProcessRunning(DWORD dwProcessId) {
    if (dwProcessId == 0 || dwProcessId > static_cast<DWORD>(INT_MAX))
        return FALSE;
    return ::kill(static_cast<pid_t>(dwProcessId), 0) == 0 || errno == EPERM;
}

std::string UserDataFolder() {
    const char* pszData = std::getenv("XDG_DATA_HOME");
    if (pszData && pszData[0] == '/')
        return pszData;
    const char* pszHome = std::getenv("HOME");
    if (pszHome && pszHome[0] != '\0')
        return std::string(pszHome) + "/.local/share";
    return std::string();
}

std::string PortIdName(const std::string& strPort) {
    return KernelPortIdName(PortDeviceName(strPort), "/dev/serial/by-id");
}
