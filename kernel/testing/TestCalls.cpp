// Test-only: the library's calls in the binding's seam. Each fires a pending fault,
// tells the spy, or stands in for a driver where a switch asks for it, and otherwise
// is the binding's own call.
#include "kernel/testing/TestCalls.h"

#include <cerrno>
#include <mutex>
#include <termios.h>

#include "kernel/ErrorApi.h"
#include "kernel/posix/CEventObject.h"
#include "kernel/posix/KernelCalls.h"
#include "kernel/posix/LineDrain.h"

namespace {

const KernelCalls& Own() {
    return KernelOwnCalls();
}

HANDLE CreateFileCall(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                      LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                      DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    if (KernelTestFaultFires(KernelFault::CreateFile))
        return INVALID_HANDLE_VALUE;
    return Own().createFile(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes,
                            dwCreationDisposition, dwFlagsAndAttributes, hTemplateFile);
}

BOOL ReadFileCall(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                  LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (KernelTestFaultFires(KernelFault::ReadFile))
        return FALSE;
    return Own().readFile(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL WriteFileCall(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                   LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    if (KernelTestFaultFires(KernelFault::WriteFile))
        return FALSE;
    return Own().writeFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                           lpOverlapped);
}

BOOL CloseHandleCall(HANDLE hObject) {
    if (KernelTestFaultFires(KernelFault::CloseHandle))
        return FALSE;
    const bool bEvent = KernelLookup<CEventObject>(hObject) != nullptr;
    const BOOL bClosed = Own().closeHandle(hObject);
    if (bClosed && bEvent)
        KernelTestReportPacing({PacingCall::Kind::CloseEvent, hObject, "", FALSE, FALSE, 0});
    return bClosed;
}

BOOL GetCommStateCall(HANDLE hFile, LPDCB lpDCB) {
    if (KernelTestFaultFires(KernelFault::GetCommState))
        return FALSE;
    return Own().getCommState(hFile, lpDCB);
}

BOOL SetCommStateCall(HANDLE hFile, LPDCB lpDCB) {
    if (KernelTestFaultFires(KernelFault::SetCommState))
        return FALSE;
    return Own().setCommState(hFile, lpDCB);
}

HANDLE CreateEventCall(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                       BOOL bInitialState, LPCSTR lpName) {
    HANDLE h = Own().createEvent(lpEventAttributes, bManualReset, bInitialState, lpName);
    const DWORD dwError = GetLastError(); // EEXIST for an event that existed: kept
    KernelTestReportPacing(
        {PacingCall::Kind::CreateEvent, h, lpName ? lpName : "", bManualReset, bInitialState, 0});
    SetLastError(dwError);
    return h;
}

// The spy sees the wait once this thread's lines have carried their bytes, as the
// wait itself begins.
DWORD WaitCall(HANDLE hHandle, DWORD dwMilliseconds) {
    KernelSettleLines();
    KernelTestReportPacing({PacingCall::Kind::Wait, hHandle, "", FALSE, FALSE, dwMilliseconds});
    return Own().waitForSingleObject(hHandle, dwMilliseconds);
}

LPSTR CommandLineCall() {
    LPSTR line = KernelTestCommandLine();
    return line ? line : Own().getCommandLine();
}

// A modelled line carries what is written to its pseudo-terminal.
ssize_t WriteCall(int fd, const void* p, std::size_t n) {
    const KernelClock::time_point queuedAt = KernelClock::now();
    const ssize_t written = Own().write(fd, p, n);
    std::shared_ptr<CModelledLine> line = written > 0 ? KernelTestLineOf(fd) : nullptr;
    termios t;
    if (line && ::tcgetattr(fd, &t) == 0)
        line->Queue(static_cast<std::size_t>(written), queuedAt, KernelCharTime(t),
                    (t.c_cflag & CRTSCTS) != 0);
    return written;
}

std::shared_ptr<CLineDriver> LineDriverCall(int fd) {
    std::shared_ptr<CModelledLine> line =
        KernelIsPseudoTerminal(fd) ? KernelTestNewLine(fd) : nullptr;
    return line ? line : Own().lineDriver(fd);
}

int Tcdrain(int fd) {
    while (::tcdrain(fd) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

int WaitOnItsWayCall(int fd, std::size_t nBytes, KernelClock::time_point queuedAt) {
    if (KernelTestWriteWait() == WriteWait::OnItsWay)
        return Own().waitOnItsWay(fd, nBytes, queuedAt);
    std::shared_ptr<CModelledLine> line = KernelTestLineOf(fd);
    return line ? line->Tcdrain() : Tcdrain(fd);
}

} // namespace

void KernelInstallTestCalls() {
    static std::once_flag once;
    std::call_once(once, [] {
        KernelChangeCalls([](KernelCalls& calls) {
            calls = {CreateFileCall,   ReadFileCall,     WriteFileCall,   CloseHandleCall,
                     GetCommStateCall, SetCommStateCall, CreateEventCall, WaitCall,
                     CommandLineCall,  WriteCall,        LineDriverCall,  WaitOnItsWayCall};
        });
    });
}
