/*
 * Runs sha256sum through the shell with the path in single quotes, each inner quote written as
 * '\'', and keeps the first 64 characters of its output line, the hash.
 */
#include "tests/support/Sha256Sum.h"

#include <cstdio>

std::string Sha256Sum(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    FILE* pipe = popen(("sha256sum " + quoted + "' 2>/dev/null").c_str(), "r");
    char line[128] = {};
    const bool read = pipe && std::fgets(line, sizeof line, pipe);
    const bool ok = pipe && pclose(pipe) == 0;
    return read && ok ? std::string(line, 64) : "";
}
