// Linux: the stop of korvanto-cli's port writes. korvanto-cli is linked with the
// linker's --wrap=WriteFile (kernel/CMakeLists.txt), so that every WriteFile of it comes
// here first: once the stop is asked for, a write to a serial port fails as a cancelled
// write does (ECANCELED) and nothing is sent, and a write under way when the stop comes
// is cancelled (kernel/common/ConsoleStop.h); every other write, and every write before
// the stop, is the binding's own. Only korvanto-cli links it (korvanto_kernel_console);
// the panel calls the binding's WriteFile directly.
#include "kernel/ConsoleApi.h"
#include "kernel/FileApi.h"
#include "kernel/common/ConsoleStop.h"
#include "kernel/linux/KernelError.h"
#include "kernel/linux/KernelFile.h"

// The binding's own WriteFile (kernel/linux/FileApi.cpp), by the linker's name for it.
extern "C" BOOL __real_WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);

namespace {

bool IsPort(HANDLE hFile) {
    std::shared_ptr<CFileObject> file = KernelLookup<CFileObject>(hFile);
    return file && file->IsTerminal();
}

} // namespace

extern "C" BOOL __wrap_WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (!IsPort(hFile))
        return __real_WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                                lpOverlapped);
    // Under way before the stop is asked: a stop that comes from now on cancels it.
    KernelBeginPortWrite(hFile);
    BOOL bOk = FALSE;
    if (!ConsoleWritesStopped()) {
        bOk = __real_WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                               lpOverlapped);
    } else {
        if (lpNumberOfBytesWritten)
            *lpNumberOfBytesWritten = 0;
        KernelFail(ECANCELED);
    }
    KernelEndPortWrite(hFile);
    return bOk;
}
