#include "kernel/linux/PortClaim.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "kernel/linux/LineDriver.h"

namespace {

const char* const kLockFolder = "/var/lock";
constexpr int kNoLockFolder = -1; // not an errno value

// The lock files this process holds, by descriptor. Kept to the end of the process
// (never destroyed), so that the exit handler still finds it.
std::mutex g_lock;
std::map<int, std::string>& HeldLocks() {
    static auto* held = new std::map<int, std::string>;
    return *held;
}

// The pid a lock file names: ten ASCII digits (blanks before them) and a line feed,
// or the binary int of older programs; 0 when it names none.
pid_t LockOwner(const std::string& lockPath, int& err) {
    err = 0;
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return 0;
    }
    char buf[32] = {};
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n == static_cast<ssize_t>(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, buf, sizeof binary);
        if (binary > 0 && std::strchr(buf, '\n') == nullptr)
            return binary;
    }
    char* end = nullptr;
    const long pid = n > 0 ? std::strtol(buf, &end, 10) : 0;
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool IsAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool HeldHere(const std::string& lockPath) {
    for (const auto& held : HeldLocks())
        if (held.second == lockPath)
            return true;
    return false;
}

// Removes the lock file if it is this process's own.
void RemoveOwn(const std::string& lockPath) {
    int err = 0;
    if (LockOwner(lockPath, err) == ::getpid())
        ::unlink(lockPath.c_str());
}

void RemoveAllAtExit() {
    std::lock_guard<std::mutex> guard(g_lock);
    for (const auto& held : HeldLocks())
        RemoveOwn(held.second);
    HeldLocks().clear();
}

// A folder that does not exist or that this process may not write holds no lock.
bool IsNoLockFolder(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ENOENT || err == ENOTDIR;
}

// Creates the lock file with this process's pid; EEXIST when there is one.
int CreateLock(const std::string& lockPath) {
    const int fd =
        ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
    const bool bWritten = ::write(fd, text, static_cast<size_t>(n)) == n;
    const int err = bWritten ? 0 : (errno ? errno : EIO);
    ::close(fd);
    if (!bWritten)
        ::unlink(lockPath.c_str());
    return err;
}

// Takes the lock file, or tells why not; a lock of a process that is gone (or of an
// earlier process that had this pid) is removed first.
int TakeLock(const std::string& lockPath) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        int err = CreateLock(lockPath);
        if (err == 0)
            return 0;
        if (IsNoLockFolder(err))
            return kNoLockFolder;
        if (err != EEXIST)
            return err;
        const pid_t owner = LockOwner(lockPath, err);
        if (err == ENOENT)
            continue; // gone meanwhile
        if (err != 0)
            return err;
        if (owner == 0 || (owner == ::getpid() ? HeldHere(lockPath) : IsAlive(owner)))
            return EBUSY; // being written, unreadable, or held
        ::unlink(lockPath.c_str());
    }
    return EBUSY;
}

// The processes that hold a terminal open.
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

std::string KernelLockFilePath(const std::string& path) {
    std::string device = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        device = real;
        std::free(real);
    }
    const size_t slash = device.rfind('/');
    return std::string(kLockFolder) + "/LCK.." +
           (slash == std::string::npos ? device : device.substr(slash + 1));
}

int KernelClaimPort(int fd, const std::string& path) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    if (S_ISCHR(st.st_mode) && KernelHeldByAnotherProcess(st.st_rdev))
        return EBUSY;

    const std::string lockPath = KernelLockFilePath(path);
    std::lock_guard<std::mutex> guard(g_lock);
    const int err = TakeLock(lockPath);
    if (err == kNoLockFolder)
        return 0; // the port is claimed without a lock file
    if (err != 0)
        return err;
    static const bool bHandlerSet = std::atexit(RemoveAllAtExit) == 0;
    (void)bHandlerSet;
    HeldLocks()[fd] = lockPath;
    return 0;
}

pid_t KernelLockFileOwner(const std::string& path) {
    int err = 0;
    const pid_t owner = LockOwner(KernelLockFilePath(path), err);
    return owner > 0 && owner != ::getpid() && IsAlive(owner) ? owner : 0;
}

void KernelUnclaimPort(int fd) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = HeldLocks().find(fd);
    if (it == HeldLocks().end())
        return;
    RemoveOwn(it->second);
    HeldLocks().erase(it);
}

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
