// Windows: the stop of korvanto-cli's port writes. The program's port write is the
// system's WriteFile, called through the executable's import slot for it. This file
// fills that slot itself, so that every WriteFile of the executable comes here first:
// once the stop is asked for, a write to a serial port fails as a cancelled write does
// (ERROR_OPERATION_ABORTED) and nothing is sent, and a write under way when the stop
// comes ends the same way: it is cancelled (kernel/common/ConsoleStop.h), and since Wine
// does not end a write that the far end holds up on a cancel, the stand-in writes in
// slices of at most 100 ms each (the port's write time-out) and asks for the stop between
// them. Every other write, and every write before the stop, is the system's own. It is
// linked into korvanto-cli alone (korvanto_kernel_console), the panel keeps the system's
// WriteFile as it is.
#include "kernel/ConsoleApi.h"
#include "kernel/common/ConsoleStop.h"

#include <windows.h>

#if !defined(_WIN64)
#error "the import slot below is named as on 64-bit Windows (__imp_WriteFile)"
#endif

namespace {

using WriteFileCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

WriteFileCall SystemWriteFile() {
    static const WriteFileCall pfn = reinterpret_cast<WriteFileCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WriteFile")));
    return pfn;
}

// How long one write of the system may wait for the port before the stop is asked
// again: Wine ends no write that the far end holds up on CancelIoEx, only on a time-out.
constexpr DWORD kSliceMs = 100;

// A serial port answers for its time-outs; a console, a pipe or a file does not.
bool IsPort(HANDLE hFile, COMMTIMEOUTS& timeouts) {
    return GetFileType(hFile) == FILE_TYPE_CHAR && GetCommTimeouts(hFile, &timeouts);
}

// A write of the system on the port waits at most a slice; the read time-outs stay.
void WaitInSlices(HANDLE hFile, COMMTIMEOUTS timeouts) {
    if (timeouts.WriteTotalTimeoutMultiplier == 0 && timeouts.WriteTotalTimeoutConstant == kSliceMs)
        return;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = kSliceMs;
    SetCommTimeouts(hFile, &timeouts);
}

// All n bytes, one slice after the other (a slice that times out has written what it
// could), until they are written, the system fails (a cancel: ERROR_OPERATION_ABORTED),
// or the stop comes between two slices.
BOOL WriteInSlices(HANDLE hFile, const BYTE* p, DWORD n, DWORD& done) {
    for (;;) {
        DWORD dwWritten = 0;
        if (!SystemWriteFile()(hFile, p + done, n - done, &dwWritten, nullptr))
            return FALSE;
        done += dwWritten;
        if (done >= n)
            return TRUE;
        if (ConsoleWritesStopped()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
    }
}

BOOL WINAPI StoppableWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    COMMTIMEOUTS timeouts{};
    if (lpOverlapped != nullptr || !IsPort(hFile, timeouts))
        return SystemWriteFile()(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                                 lpOverlapped);
    // Under way before the stop is asked: a stop that comes from now on ends it.
    KernelBeginPortWrite(hFile);
    DWORD done = 0;
    BOOL bOk = FALSE;
    DWORD dwError = ERROR_OPERATION_ABORTED;
    if (!ConsoleWritesStopped()) {
        WaitInSlices(hFile, timeouts);
        bOk = WriteInSlices(hFile, static_cast<const BYTE*>(lpBuffer), nNumberOfBytesToWrite, done);
        dwError = GetLastError();
    }
    KernelEndPortWrite(hFile);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    SetLastError(dwError); // whatever the bracket did to it
    return bOk;
}

} // namespace

// The slot the calls of WriteFile go through (the import library's would be taken from
// kernel32 otherwise; defined here, the linker takes this one and never both).
extern "C" {
WriteFileCall __imp_WriteFile = StoppableWriteFile;
}
