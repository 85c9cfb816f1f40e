// Events and timed waits.
#pragma once

#include "kernel/WinTypes.h"

// On Windows all of this is the system's own, from <windows.h>.
#ifndef _WIN32
// C functions, as the system's own are on Windows.
extern "C" {
// No file, semaphore or shared-memory object outlives the process.
// Pacing: CreateEventA and WaitForSingleObject first wait until every byte that the
// calling thread wrote to a port has left the line, so that a pause begins after the
// bytes before it. Ports that other threads write to are not waited for.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);

// A wait with a time-out lasts at least that long unless the object is signalled,
// also on a NULL or invalid handle.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
}
#endif // _WIN32
