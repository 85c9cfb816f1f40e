#include "kernel/posix/PortHolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "kernel/posix/PseudoTerminal.h"

namespace {

bool IsNumber(const char* s) {
    if (*s == '\0')
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// Whether the descriptor is the master of pseudo-terminal ptyIndex: /dev/ptmx, whose
// fdinfo names the slave it belongs to ("tty-index:").
bool IsMasterOf(const std::string& pid, const char* fd, const struct stat& st, int ptyIndex) {
    if (ptyIndex < 0 || st.st_rdev != makedev(5, 2))
        return false;
    std::FILE* info = std::fopen(("/proc/" + pid + "/fdinfo/" + fd).c_str(), "re");
    if (info == nullptr)
        return false;
    char line[128];
    int index = -1;
    while (index < 0 && std::fgets(line, sizeof line, info))
        if (std::sscanf(line, "tty-index: %d", &index) != 1)
            index = -1;
    std::fclose(info);
    return index == ptyIndex;
}

// What one process holds of the terminal rdev: its slave side, and for a
// pseudo-terminal its master; bSeen is false when its descriptors may not be read.
struct Holding {
    bool bSeen = false;
    bool bTerminal = false;
    bool bMaster = false;
    bool Holds() const { return bTerminal && !bMaster; }
};

Holding HoldingOf(const std::string& pid, dev_t rdev) {
    Holding holding;
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR* fds = ::opendir(fdDir.c_str()); // another user's: not readable, not seen
    if (fds == nullptr) {
        holding.bSeen = errno != EACCES && errno != EPERM; // a process that ended: nothing
        return holding;
    }
    holding.bSeen = true;
    const int ptyIndex = KernelPtyIndex(rdev);
    while (const dirent* fd = ::readdir(fds)) {
        struct stat st;
        if (!IsNumber(fd->d_name) || ::stat((fdDir + "/" + fd->d_name).c_str(), &st) != 0 ||
            !S_ISCHR(st.st_mode))
            continue;
        if (st.st_rdev == rdev)
            holding.bTerminal = true;
        else if (IsMasterOf(pid, fd->d_name, st, ptyIndex))
            holding.bMaster = true;
    }
    ::closedir(fds);
    return holding;
}

// Calls visit with each process but this one, by its pid's text; stops when it says so.
template <typename Visit> void ForEachOtherProcess(Visit visit) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return;
    const std::string self = std::to_string(::getpid());
    while (const dirent* pid = ::readdir(proc)) {
        if (IsNumber(pid->d_name) && self != pid->d_name && !visit(std::string(pid->d_name)))
            break;
    }
    ::closedir(proc);
}

// The processes with a flock (or a record lock) on the file of st: /proc/locks names
// each lock's holder, with the file's device as hexadecimal major:minor and its inode.
// A waiter ("->") holds nothing.
std::vector<pid_t> LockHolders(const struct stat& st) {
    std::vector<pid_t> pids;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        char kind[16], mode[16], access[16];
        int pid = 0;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*d: %15s %15s %15s %d %x:%x:%lu", kind, mode, access, &pid,
                        &devMajor, &devMinor, &inode) == 7 &&
            pid > 0 && makedev(devMajor, devMinor) == st.st_dev && inode == st.st_ino)
            pids.push_back(pid);
    }
    return pids;
}

void AddHolder(KernelPortHolders& holders, pid_t pid) {
    for (const KernelPortHolder& h : holders.seen)
        if (h.pid == pid)
            return;
    const std::string name = KernelProcessName(pid);
    if (!name.empty()) // gone meanwhile: holds nothing any more
        holders.seen.push_back({pid, name});
}

} // namespace

std::string KernelProcessName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool KernelHeldByAnotherProcess(dev_t rdev) {
    bool bHeld = false;
    ForEachOtherProcess([&](const std::string& pid) {
        bHeld = HoldingOf(pid, rdev).Holds();
        return !bHeld;
    });
    return bHeld;
}

KernelPortHolders KernelFindPortHolders(const std::string& path, pid_t lockOwner) {
    KernelPortHolders holders;
    struct stat st;
    const bool bDevice = ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    ForEachOtherProcess([&](const std::string& pid) {
        const pid_t id = static_cast<pid_t>(std::stol(pid));
        if (KernelProcessName(id) == "brltty")
            holders.bBrltty = true;
        if (!bDevice)
            return true;
        const Holding holding = HoldingOf(pid, st.st_rdev);
        if (!holding.bSeen)
            holders.bUnseen = true;
        else if (holding.Holds())
            AddHolder(holders, id);
        return true;
    });
    if (bDevice)
        for (pid_t pid : LockHolders(st))
            AddHolder(holders, pid);
    if (lockOwner > 0)
        AddHolder(holders, lockOwner);
    std::sort(holders.seen.begin(), holders.seen.end(),
              [](const KernelPortHolder& a, const KernelPortHolder& b) { return a.pid < b.pid; });
    return holders;
}
