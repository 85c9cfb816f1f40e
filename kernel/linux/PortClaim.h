// Internal to the binding: the other programs on a serial port - claiming the port against
// those that take no flock on it, and telling who holds it.
//
// Linux lets a program see three things of others that use a terminal: the descriptors
// under /proc/<pid>/fd (every process's to root, a user's own processes' to a user), the
// flock locks of the whole system (/proc/locks, anyone may read it, as a process's name
// in /proc/<pid>/comm), and the UUCP lock file of terminal programs,
// /var/lock/LCK..<name> holding the owner's pid as ten ASCII digits and a line feed.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// For a terminal just opened as fd from path: EBUSY when another process holds the
// same terminal open (a process that holds the master of that pseudo-terminal as well
// is the line's other end, not a holder) or a lock file names a live process other
// than this one. A lock file of a process that is gone is removed. Otherwise the lock
// file is created and kept for fd until KernelUnclaimPort (or until the process ends
// normally), and 0 is returned. Without a lock folder that this process may write, the
// port is claimed without a lock file. Another errno value when the lock file cannot
// be read or made.
int KernelClaimPort(int fd, const std::string& path);

// Removes the lock file taken for fd, if there is one.
void KernelUnclaimPort(int fd);

// The lock file's path for a terminal's path: the folder, "LCK..", and the base name
// of the device the path leads to (symbolic links followed).
std::string KernelLockFilePath(const std::string& path);

// The live process other than this one that the port's lock file names, or 0.
pid_t KernelLockFileOwner(const std::string& path);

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
