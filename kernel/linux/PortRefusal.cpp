/*
 * Turns the errno of a failed port open into one German sentence that explains it. A busy port
 * (EBUSY) names the processes that hold it. A refused one (EACCES, EPERM) names the owner, the
 * group and the mode. A missing /dev/serial/ link says the adapter is not plugged in. Any other
 * case gives "", so the system's own text stands alone.
 */
#include "kernel/linux/PortRefusal.h"

#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include "kernel/linux/PortClaim.h"

namespace {

// Ends a busy message when some process's descriptors could not be read, so it may or may not hold
// the port.
const char* const kOtherUser =
    "von einem Programm eines anderen Benutzers, etwa ModemManager oder brltty";

// Wraps s in German low-high quotation marks.
std::string Quoted(const std::string& s) {
    return "\u201E" + s + "\u201C";
}

// Falls back to the number when no group entry exists: gid 1234 with no group gives "1234".
std::string GroupName(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g != nullptr ? g->gr_name : std::to_string(gid);
}

// Falls back to the number when no user entry exists, as GroupName does.
std::string UserName(uid_t uid) {
    const passwd* p = ::getpwuid(uid);
    return p != nullptr ? p->pw_name : std::to_string(uid);
}

// "picocom (PID 4711)", "picocom (PID 4711) und sh (PID 4712)", "a (PID 1), b (PID 2) und c ..."
std::string HolderList(const std::vector<KernelPortHolder>& holders) {
    // For three holders, i=1 adds ", " and i=2 (i+1 == 3) adds " und ". An empty vector gives "".
    std::string list;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (i > 0)
            list += i + 1 == holders.size() ? " und " : ", ";
        list += holders[i].name + " (PID " + std::to_string(holders[i].pid) + ")";
    }
    return list;
}

std::string BusyCause(const std::string& path) {
    // The owner of the port's lock file, when there is one, is added to the holders next to the
    // processes that have the device open or locked.
    const KernelPortHolders holders = KernelFindPortHolders(path, KernelLockFileOwner(path));
    std::string cause;
    // Named holders come first; unreadable processes are added only as a possibility, since they
    // may hold nothing.
    if (!holders.seen.empty())
        cause = "Die Schnittstelle ist belegt von " + HolderList(holders.seen) +
                (holders.bUnseen ? std::string(", vielleicht auch ") + kOtherUser : "") + ".";
    else if (holders.bUnseen)
        cause = std::string("Die Schnittstelle ist vermutlich belegt ") + kOtherUser + ".";
    // The brltty note is added either way, after a space only when a sentence precedes it; with no
    // holders and no brltty the result is "".
    if (holders.bBrltty)
        cause += std::string(cause.empty() ? "" : " ") +
                 "brltty läuft und nimmt USB-Seriell-Adapter für Braillezeilen in Beschlag "
                 "(ohne Braillezeile: „sudo apt-get remove brltty“).";
    return cause;
}

std::string PermissionCause(const std::string& path) {
    struct stat st;
    // When the path cannot be stat'ed there is nothing to say about its rights.
    if (::stat(path.c_str(), &st) != 0)
        return "";
    const std::string group = GroupName(st.st_gid);
    // If the group lacks read or write, joining it would not help, so the owner and the mode are
    // named instead.
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) {
        char mode[8];
        // Keeps the permission and special bits: mode 0100600 prints as "0600".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "Die Schnittstelle gehört " + Quoted(UserName(st.st_uid)) + " und der Gruppe " +
               Quoted(group) + "; öffnen darf sie nur " + Quoted(UserName(st.st_uid)) +
               " (Rechte " + mode + ").";
    }
    // The group may read and write, so the advice is to get into that group.
    return "Die Schnittstelle gehört der Gruppe " + Quoted(group) +
           ": einen USB-Adapter gibt die udev-Regel des Pakets korvanto dem Benutzer am "
           "Rechner selbst frei (nicht über ssh), sonst hilft „sudo adduser $USER " +
           group + "“ und neu anmelden.";
}

bool IsAdapterLink(const std::string& path) {
    // rfind at position 0 works as a prefix test.
    return path.rfind("/dev/serial/", 0) == 0;
}

// udev makes the link's folder (/dev/serial/by-id/) with the first adapter and removes
// it with the last: without it, "ls" of it would only say that it does not exist.
std::string AdapterMissingCause(const std::string& path) {
    // Keeps everything up to and including the last '/': /dev/serial/by-id/usb-X gives
    // /dev/serial/by-id/.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "Der USB-Adapter ist nicht eingesteckt: " + Quoted("ls -l " + folder) +
               " zeigt die eingesteckten.";
    return "Der USB-Adapter ist nicht eingesteckt, und gerade ist gar keiner eingesteckt: den "
           "Ordner " +
           folder + " gibt es nur, solange einer eingesteckt ist.";
}

} // namespace

std::string KernelPortRefusalCause(int err, const std::string& path) {
    switch (err) {
    case EBUSY:
        return BusyCause(path);
    case EACCES:
    case EPERM:
        return PermissionCause(path);
    case ENOENT:
        // A missing path outside /dev/serial/ gets nothing added.
        return IsAdapterLink(path) ? AdapterMissingCause(path) : "";
    default:
        return "";
    }
}
