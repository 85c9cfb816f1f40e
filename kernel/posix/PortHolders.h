// Internal to the binding: the processes that hold a terminal open.
//
// Linux shows every process's descriptors under /proc/<pid>/fd to root, and only its own
// processes' to a user; a process's name (/proc/<pid>/comm) and the flock locks of the
// whole system (/proc/locks) anyone may read.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct KernelPortHolder {
    pid_t pid = 0;
    std::string name; // the process's name, as ps shows it
};

// Who holds a terminal, as far as this process may tell.
struct KernelPortHolders {
    std::vector<KernelPortHolder> seen; // by pid, each once
    bool bUnseen = false;               // some processes' descriptors could not be read
    bool bBrltty = false;               // the braille display daemon is running
};

// Whether a process other than this one has a descriptor on the character device rdev.
// A process that also holds the master of that pseudo-terminal is the line's other end
// (socat's bridge, a virtual null-modem cable), not a program competing for it.
bool KernelHeldByAnotherProcess(dev_t rdev);

// The holders of the terminal at path: every other process with a descriptor on it
// (the line's other end excepted, as above), every process with a flock on it (this
// one too: another handle of its own), and lockOwner when it is not 0 (the live owner
// of the port's lock file).
KernelPortHolders KernelFindPortHolders(const std::string& path, pid_t lockOwner);

// The name of a process (its /proc/<pid>/comm), or "" when it is gone.
std::string KernelProcessName(pid_t pid);
