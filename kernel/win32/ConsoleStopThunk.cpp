// Windows: WriteFile for code that takes the function's address rather than calling it
// through the executable's import slot (SQLite keeps a table of the system's functions
// it calls). Such code would otherwise bring in the import library's own WriteFile,
// whose member defines the slot a second time beside ConsoleStop.cpp's. This one goes the
// same way as every call: through the slot, so the stop of the port writes holds for it
// too. Without <windows.h>, whose declaration of WriteFile is the imported one; the types
// are those of 64-bit Windows (BOOL int, DWORD unsigned long, one calling convention).
#if !defined(_WIN64)
#error "WriteFile's types below are those of 64-bit Windows"
#endif

extern "C" {
using WriteFileCall = int (*)(void*, const void*, unsigned long, unsigned long*, void*);
extern WriteFileCall __imp_WriteFile;

int WriteFile(void* hFile, const void* lpBuffer, unsigned long nNumberOfBytesToWrite,
              unsigned long* lpNumberOfBytesWritten, void* lpOverlapped) {
    return __imp_WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                           lpOverlapped);
}
}
