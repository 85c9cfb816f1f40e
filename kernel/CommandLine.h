// The process's command line as one string: the program path and each argument
// joined by single blanks; an argument that holds a blank or a tab, or is empty,
// stands in double quotes.
#pragma once

#include <string>
#include <vector>

#include "kernel/WinTypes.h"

// The arguments of the process's command line that reached the program changed, each as
// the program got it. On a Windows that ignores the programs' manifest (older than
// Windows 10 version 1903) UTF-8 is not their ANSI code page, and a character that the
// code page lacks arrives as another ("Ωmega.hex" as "Omega.hex") or as "?": such a name
// could open another file, so the programs refuse it. Empty everywhere else.
std::vector<std::string> CommandLineChangedArguments();

// On Windows the system's own, from <windows.h>; it keeps the line as the process
// was started with it.
#ifndef _WIN32
extern "C" LPSTR GetCommandLineA(); // a C function, as the system's own is on Windows

// Called once by the entry routine with main()'s arguments.
void KernelInitCommandLine(int argc, char** argv);
#endif // _WIN32
