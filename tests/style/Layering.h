// The folders' READMEs against the includes of the tree. Every folder with a README.md is a
// unit: its files and those of its subfolders that have no README of their own. Each
// unit's README says, in the first sentence after "May include:", what its files may
// include, and in the first sentence after "Included by:", which folders include it:
//
//   May include: `kernel/`, `ui/WinUser.h` and the C++ library; no Qt, POSIX or Win32.
//   Included by: `panel/`, `cli/` and `tests/`.
//
// The sentence falls into clauses at ';'. A clause that begins with "no", "never",
// "nothing" or "not" forbids; any other permits what it names: a unit (`kernel/`: the
// files of that unit), a header (`ui/WinUser.h`), or the system's headers by kind: the
// C++ library, POSIX, Linux, Qt, Win32 (also `<windows.h>`), GoogleTest, SQLite, libpq,
// sdcc (the 8051's headers);
// "any header" permits everything. A unit's files may always include each other.
//
// "Included by:" names folders (`tests/`, `tests/panel/`: every file below it). Every file
// outside the unit and its subfolders that includes one of the unit's files lies in a
// folder named there, and every folder named there includes one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What is wrong, one line each; nothing when every README is true.
std::vector<std::string> LayeringFaults(const std::filesystem::path& root);
