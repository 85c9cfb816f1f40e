// Files and devices: open, read, write, size, close.
//
// A regular file opens as itself, whatever its name ("com3" is a file). A character
// device opened to be written (write access, OPEN_EXISTING) is a serial port named by
// its path and opens as one: exclusively, binary, blocking I/O; the link gives the
// device of a COMn name (kernel/PortName.h). A path that names no regular file and no
// port (directory, FIFO, socket, a device opened only to be read) fails at once with
// the system's error.
#pragma once

#include "kernel/WinTypes.h"

// On Windows all of this is the system's own, from <windows.h>.
#ifndef _WIN32
// C functions, as the system's own are on Windows.
extern "C" {
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);

// On a port: every byte is written (partial writes and interruptions handled), and
// the call returns once they are on their way at the line rate, with at most 16
// characters (a UART's transmit FIFO) still to go on the wire; a pacing wait
// (kernel/EventApi.h) waits for those. A line that stops moving fails the write.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);

// Ends every read and write under way on the port hFile, from another thread, wherever
// it waits: each fails with ECANCELED (what it had handed over or read is in its count),
// and what the port's line still queues is dropped. FALSE with ERROR_NOT_FOUND when none
// is under way (a call that is over is not cancelled); lpOverlapped must be NULL.
BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped);

// The low 32 bits of the size; the high part into *lpFileSizeHigh when asked for.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);

// Closes a file, port or event.
BOOL CloseHandle(HANDLE hObject);
}
#endif // _WIN32
