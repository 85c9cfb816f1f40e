// Real parts for the kernel binding's tests: reading and writing a pseudo-terminal's
// far end, the system's texts, locales and environment variables that are put back
// afterwards. The terminal and the temporary folder themselves: tests/support/.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "kernel/Kernel.h"
#include "tests/support/Pty.h"
#include "tests/support/TempDir.h"

namespace ktest {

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

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value); // nullptr: unset
    ~ScopedEnv();

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace ktest
