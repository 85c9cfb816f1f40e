// The machine and the processes on it, as korvanto-cli's station names them in its
// records: the computer's name, this process and whether another still runs, the user's
// folder for a program's data, and the stable name of a serial adapter.
#pragma once

#include <string>

#include "kernel/WinTypes.h"

// On Windows GetCurrentProcessId is the system's own, from <windows.h>.
#ifndef _WIN32
extern "C" {
DWORD GetCurrentProcessId();
}
#endif // _WIN32

// The computer's name (the host name); empty when the system gives none.
std::string ComputerName();

// TRUE while the process with this id runs (also one of another user); FALSE once it
// has ended or never was.
BOOL ProcessRunning(DWORD dwProcessId);

// The folder for a program's data of the user: $XDG_DATA_HOME, else ~/.local/share;
// on Windows %LOCALAPPDATA%. Empty when the environment names none.
std::string UserDataFolder();

// The name under /dev/serial/by-id that leads to the same device as the port strPort
// opens (a by-id path itself, /dev/ttyUSB0, COMn mapped as the link maps it), which
// stays when adapters are plugged in another order; empty where there is none (a
// built-in port, a pseudo-terminal, Windows).
std::string PortIdName(const std::string& strPort);
