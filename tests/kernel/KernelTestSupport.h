// Real parts for the kernel binding's tests: reading and writing a pseudo-terminal's
// far end, the system's texts, locales and environment variables that are put back
// afterwards. The terminal and the temporary folder themselves: tests/support/.
#pragma once

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "kernel/Kernel.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

namespace ktest {

// Opens name as the program's link opens its port: COMn mapped to its device
// (PortDeviceName), read and write, exclusive, existing.
HANDLE OpenPort(const char* name);

// The settings a fresh terminal starts with: canonical input, echo, signals,
// CR/LF translation both ways, XON/XOFF.
void MakeCooked(int fd);

// Reads from fd until n bytes came or timeoutMs passed without any.
std::vector<unsigned char> ReadFromPeer(int fd, size_t n, int timeoutMs = 5000);
// True when something arrives on fd within timeoutMs.
bool PeerHasData(int fd, int timeoutMs);
void WriteToPeer(int fd, const std::vector<unsigned char>& bytes);

std::vector<unsigned char> AllByteValues();

// The system text FormatMessageA gives for code; nullopt when it gives none.
std::optional<std::string> SystemText(DWORD code);

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name);
    ~ScopedLocale();
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok;
};

// A child process that holds nothing of its parent's (every inherited descriptor is
// closed), runs setUp and then waits until it is ended (at the latest by the
// destructor). When setUp returns false the child ends at once and is not ready.
class WaitingChild {
public:
    explicit WaitingChild(const std::function<bool()>& setUp = [] { return true; });
    ~WaitingChild();
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;
    void End();
    bool ready() const { return m_bReady; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_bReady = false;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value); // nullptr: unset
    ~ScopedEnv();

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace ktest
