// Internal to the binding: the one seam by which the test-only library
// (kernel/testing/, korvanto_kernel_testing) reaches in. The binding makes the calls
// below through this table; in the programs it holds the binding's own functions, and
// only the test-only library puts others in their place.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <sys/types.h>

#include "kernel/CommApi.h"
#include "kernel/WinTypes.h"
#include "kernel/posix/LineDriver.h"

struct KernelCalls {
    // The Win32 calls, each exactly as the program calls it.
    HANDLE (*createFile)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    BOOL (*readFile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
    BOOL (*writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    BOOL (*closeHandle)(HANDLE);
    BOOL (*getCommState)(HANDLE, LPDCB);
    BOOL (*setCommState)(HANDLE, LPDCB);
    HANDLE (*createEvent)(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR);
    DWORD (*waitForSingleObject)(HANDLE, DWORD);
    LPSTR (*getCommandLine)();
    // The system's write(2) of WriteFile, to a file or a port.
    ssize_t (*write)(int fd, const void* p, std::size_t n);
    // The driver of a terminal opened as a port (KernelLineDriver).
    std::shared_ptr<CLineDriver> (*lineDriver)(int fd);
    // How a port write waits for its bytes (KernelWaitOnItsWay).
    int (*waitOnItsWay)(int fd, std::size_t nBytes, KernelClock::time_point queuedAt);
};

// The binding's own calls, each defined beside its Win32 name.
HANDLE KernelCreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                        LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                        DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL KernelReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                    LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL KernelWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                     LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
BOOL KernelCloseHandle(HANDLE hObject);
BOOL KernelGetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL KernelSetCommState(HANDLE hFile, LPDCB lpDCB);
HANDLE KernelCreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                         BOOL bInitialState, LPCSTR lpName);
DWORD KernelWaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
LPSTR KernelGetCommandLine();

// The table of the binding's own calls.
const KernelCalls& KernelOwnCalls();
// The calls in place: the binding's own in the programs.
std::shared_ptr<const KernelCalls> KernelCallsInPlace();
// Puts the calls that change makes of the ones in place in their place (test-only
// library).
void KernelChangeCalls(const std::function<void(KernelCalls&)>& change);
