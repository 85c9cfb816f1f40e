// Windows: the stop of korvanto-cli's port writes. The program's port write is the
// system's WriteFile, called through the executable's import slot for it. This file
// fills that slot itself, so that every WriteFile of the executable comes here first:
// once the stop is asked for, a write to a serial port fails as a cancelled write does
// (ERROR_OPERATION_ABORTED) and nothing is sent, and a write under way when the stop
// comes is cancelled (kernel/common/ConsoleStop.h); every other write, and every write
// before the stop, is the system's own. It is linked into korvanto-cli alone
// (korvanto_kernel_console), the panel keeps the system's WriteFile as it is.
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

// A serial port answers for its line settings; a console, a pipe or a file does not.
bool IsPort(HANDLE hFile) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    return GetFileType(hFile) == FILE_TYPE_CHAR && GetCommState(hFile, &dcb);
}

BOOL WINAPI StoppableWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (!IsPort(hFile))
        return SystemWriteFile()(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                                 lpOverlapped);
    // Under way before the stop is asked: a stop that comes from now on cancels it.
    KernelBeginPortWrite(hFile);
    BOOL bOk = FALSE;
    DWORD dwError = ERROR_OPERATION_ABORTED;
    if (!ConsoleWritesStopped()) {
        bOk = SystemWriteFile()(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                                lpOverlapped);
        dwError = GetLastError();
    } else if (lpNumberOfBytesWritten) {
        *lpNumberOfBytesWritten = 0;
    }
    KernelEndPortWrite(hFile);
    SetLastError(dwError); // whatever the bracket did to it
    return bOk;
}

} // namespace

// The slot the calls of WriteFile go through (the import library's would be taken from
// kernel32 otherwise; defined here, the linker takes this one and never both).
extern "C" {
WriteFileCall __imp_WriteFile = StoppableWriteFile;
}
