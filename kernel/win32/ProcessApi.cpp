// Windows: the machine, the processes and the user's data folder.
#include "kernel/ProcessApi.h"

#include <cstdlib>

std::string ComputerName() {
    char szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD nSize = sizeof szName;
    if (!GetComputerNameA(szName, &nSize))
        return std::string();
    return std::string(szName, nSize);
}

// A process that has ended leaves its object signalled while anyone holds it; an id
// that opens no process belongs to none (or to one this user may not ask, which runs).
BOOL ProcessRunning(DWORD dwProcessId) {
    HANDLE hProcess = OpenProcess(SYNCHRONIZE, FALSE, dwProcessId);
    if (!hProcess)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const BOOL bRunning = WaitForSingleObject(hProcess, 0) == WAIT_TIMEOUT;
    CloseHandle(hProcess);
    return bRunning;
}

std::string UserDataFolder() {
    const char* pszData = std::getenv("LOCALAPPDATA");
    return pszData ? pszData : "";
}

// Windows names a USB serial adapter by its COM number, which it keeps for the adapter.
std::string PortIdName(const std::string&) {
    return std::string();
}
