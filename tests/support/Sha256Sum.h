// What sha256sum says of a file: a hash the program under test did not compute itself.
#pragma once

#include <string>

// The 64 hex digits, or "" when sha256sum could not read the file.
std::string Sha256Sum(const std::string& path);
