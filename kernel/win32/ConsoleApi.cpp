// Windows: the C runtime's _isatty and signal; the console's line input.
#include "kernel/ConsoleApi.h"

#include <csignal>
#include <io.h>
#include <iostream>
#include <string>

bool ConsoleIsTerminal(int nStream) {
    return _isatty(nStream) != 0;
}

// The runtime calls a handler on a thread of its own and resets it first: a second
// Ctrl+C ends the program.
void ConsoleCatchSignals(void (*pfnHandler)(int)) {
    std::signal(SIGINT, pfnHandler);
    std::signal(SIGTERM, pfnHandler);
    std::signal(SIGBREAK, pfnHandler);
}

bool ConsoleReadLine() {
    std::string strLine;
    return static_cast<bool>(std::getline(std::cin, strLine));
}
