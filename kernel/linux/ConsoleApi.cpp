// POSIX: isatty, sigaction, read, the stop's thread. The stand-in for korvanto-cli's
// WriteFile is in ConsoleStop.cpp.
#include "kernel/ConsoleApi.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "kernel/common/ConsoleStop.h"

namespace {

// The stop's thread waits on the pipe; the signal handler writes to it.
int g_stopPipe[2] = {-1, -1};

// A signal handler may not take a lock: the port writes under way are cancelled here.
void CancelOnEachStop() {
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(g_stopPipe[0], &c, 1);
        if (n == 1)
            KernelCancelPortWrites();
        else if (n == 0 || errno != EINTR)
            return;
    }
}

// The handler never waits on the pipe: its end does not block.
void StartStopThread() {
    if (g_stopPipe[0] >= 0 || ::pipe2(g_stopPipe, O_CLOEXEC) != 0)
        return;
    ::fcntl(g_stopPipe[1], F_SETFL, O_NONBLOCK);
    std::thread(CancelOnEachStop).detach(); // lives as long as the process
}

} // namespace

void KernelEndWritesUnderWay() {
    const char c = 1;
    if (g_stopPipe[1] >= 0 && ::write(g_stopPipe[1], &c, 1) < 0)
        return; // the pipe is full: the stop's thread has a wake-up waiting already
}

bool ConsoleIsTerminal(int nStream) {
    return ::isatty(nStream) == 1;
}

// Every terminal of today but the one that says it is dumb.
bool ConsoleMovesCursor(int nStream) {
    const char* pszTerm = std::getenv("TERM");
    return ConsoleIsTerminal(nStream) && !(pszTerm && std::strcmp(pszTerm, "dumb") == 0);
}

// The program's texts are UTF-8, as terminals, files and pipes take them.
void ConsoleSetUpOutput() {}

// Without SA_RESTART: a read waiting for Enter returns when the signal comes. The
// kernel binding's writes and waits go on after an interruption by themselves; the stop's
// thread cancels the port writes under way.
void ConsoleCatchSignals(void (*pfnHandler)(int)) {
    StartStopThread();
    struct sigaction action {};
    action.sa_handler = KernelStopSignalHandler(pfnHandler);
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(nSignal, &action, nullptr);
    // Writing to a pipe whose reader has gone then fails instead of ending the program
    // with the port still claimed.
    ::signal(SIGPIPE, SIG_IGN);
}

// The signal may come to another thread than the one that reads: the read waits a
// moment at a time and asks for the stop in between.
bool ConsoleReadLine(std::string* pstrLine) {
    constexpr int LOOK_AGAIN_MS = 100;
    std::string strLine;
    char c = 0;
    while (!ConsoleWritesStopped()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int nReady = ::poll(&input, 1, LOOK_AGAIN_MS);
        if (nReady < 0 && errno != EINTR)
            return false;
        if (nReady <= 0)
            continue;
        if (::read(STDIN_FILENO, &c, 1) != 1)
            return false; // the end of the input or an error
        if (c != '\n') {
            strLine += c;
            continue;
        }
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (pstrLine)
            *pstrLine = strLine;
        return true;
    }
    return false; // a signal, or the stop
}
