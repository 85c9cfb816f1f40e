// Test-only: the library's stand-ins for the binding's calls. Each links in place of
// the binding's own (the linker's --wrap, set in kernel/testing/CMakeLists.txt) and
// fires a pending fault, tells the spy, or stands in for a driver where a switch asks
// for it; otherwise it is the binding's own call (__real_...).
#include "kernel/testing/TestCalls.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <termios.h>
#include <unistd.h>

#include "kernel/CommApi.h"
#include "kernel/CommandLine.h"
#include "kernel/ErrorApi.h"
#include "kernel/EventApi.h"
#include "kernel/FileApi.h"
#include "kernel/linux/LineDrain.h"
#include "kernel/linux/LineDriver.h"

// The binding's own calls, by the names the linker gives them beside the stand-ins.
extern "C" {
HANDLE __real_CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
BOOL __real_ReadFile(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL __real_WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
BOOL __real_CloseHandle(HANDLE);
BOOL __real_GetCommState(HANDLE, LPDCB);
BOOL __real_SetCommState(HANDLE, LPDCB);
HANDLE __real_CreateEventA(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR);
DWORD __real_WaitForSingleObject(HANDLE, DWORD);
LPSTR __real_GetCommandLineA();
ssize_t __real_write(int fd, const void* p, std::size_t n);
std::shared_ptr<CLineDriver> __real_KernelLineDriver(int fd);
int __real_KernelWaitOnItsWay(int fd, std::size_t nBytes, KernelClock::time_point queuedAt,
                              CPortIo& io);
}

namespace {

// The events the stand-in of CreateEventA handed out and CloseHandle has not closed.
std::mutex g_eventsLock;
std::set<HANDLE> g_events;

int Tcdrain(int fd) {
    while (::tcdrain(fd) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

} // namespace

extern "C" {

HANDLE __wrap_CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    if (KernelTestFaultFires(KernelFault::CreateFile))
        return INVALID_HANDLE_VALUE;
    return __real_CreateFileA(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                              dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

BOOL __wrap_ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (KernelTestFaultFires(KernelFault::ReadFile))
        return FALSE;
    return __real_ReadFile(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead,
                           lpOverlapped);
}

BOOL __wrap_WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    if (KernelTestFaultFires(KernelFault::WriteFile))
        return FALSE;
    return __real_WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                            lpOverlapped);
}

BOOL __wrap_CloseHandle(HANDLE hObject) {
    if (KernelTestFaultFires(KernelFault::CloseHandle))
        return FALSE;
    const BOOL bClosed = __real_CloseHandle(hObject);
    bool bEvent = false;
    if (bClosed) {
        std::lock_guard<std::mutex> guard(g_eventsLock);
        bEvent = g_events.erase(hObject) > 0;
    }
    if (bEvent)
        KernelTestReportPacing({PacingCall::Kind::CloseEvent, hObject, "", FALSE, FALSE, 0});
    return bClosed;
}

BOOL __wrap_GetCommState(HANDLE hFile, LPDCB lpDCB) {
    if (KernelTestFaultFires(KernelFault::GetCommState))
        return FALSE;
    return __real_GetCommState(hFile, lpDCB);
}

BOOL __wrap_SetCommState(HANDLE hFile, LPDCB lpDCB) {
    if (KernelTestFaultFires(KernelFault::SetCommState))
        return FALSE;
    return __real_SetCommState(hFile, lpDCB);
}

HANDLE __wrap_CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName) {
    HANDLE h = __real_CreateEventA(lpEventAttributes, bManualReset, bInitialState, lpName);
    const DWORD dwError = GetLastError(); // EEXIST for an event that existed: kept
    if (h != nullptr) {
        std::lock_guard<std::mutex> guard(g_eventsLock);
        g_events.insert(h);
    }
    KernelTestReportPacing(
        {PacingCall::Kind::CreateEvent, h, lpName ? lpName : "", bManualReset, bInitialState, 0});
    SetLastError(dwError);
    return h;
}

// The spy sees the wait once this thread's lines have carried their bytes, as the
// wait itself begins.
DWORD __wrap_WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    KernelSettleLines();
    KernelTestReportPacing({PacingCall::Kind::Wait, hHandle, "", FALSE, FALSE, dwMilliseconds});
    return __real_WaitForSingleObject(hHandle, dwMilliseconds);
}

LPSTR __wrap_GetCommandLineA() {
    LPSTR line = KernelTestCommandLine();
    return line ? line : __real_GetCommandLineA();
}

// A modelled line carries what is written to its pseudo-terminal.
ssize_t __wrap_write(int fd, const void* p, std::size_t n) {
    const KernelClock::time_point queuedAt = KernelClock::now();
    const ssize_t written = __real_write(fd, p, n);
    std::shared_ptr<CModelledLine> line = written > 0 ? KernelTestLineOf(fd) : nullptr;
    termios t;
    if (line && ::tcgetattr(fd, &t) == 0)
        line->Queue(static_cast<std::size_t>(written), queuedAt, KernelCharTime(t),
                    (t.c_cflag & CRTSCTS) != 0);
    return written;
}

std::shared_ptr<CLineDriver> __wrap_KernelLineDriver(int fd) {
    std::shared_ptr<CModelledLine> line =
        KernelIsPseudoTerminal(fd) ? KernelTestNewLine(fd) : nullptr;
    return line ? line : __real_KernelLineDriver(fd);
}

int __wrap_KernelWaitOnItsWay(int fd, std::size_t nBytes, KernelClock::time_point queuedAt,
                              CPortIo& io) {
    if (KernelTestWriteWait() == WriteWait::OnItsWay)
        return __real_KernelWaitOnItsWay(fd, nBytes, queuedAt, io);
    std::shared_ptr<CModelledLine> line = KernelTestLineOf(fd);
    return line ? line->Tcdrain() : Tcdrain(fd);
}

} // extern "C"
