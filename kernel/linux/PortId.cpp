/*
 * Finds an entry of strFolder that leads to the same character device as strDevice; a path already
 * inside strFolder comes back unchanged, and no match gives an empty string.
 */
#include "kernel/linux/PortId.h"

#include <dirent.h>
#include <sys/stat.h>

std::string KernelPortIdName(const std::string& strDevice, const std::string& strFolder) {
    // A prefix test, since rfind from position 0 can match only at the start.
    if (strDevice.rfind(strFolder + "/", 0) == 0)
        return strDevice;
    struct stat device {};
    if (::stat(strDevice.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return std::string();
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir)
        return std::string();
    std::string strFound;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strLink = strFolder + "/" + pEntry->d_name;
        struct stat linked {};
        // stat follows links, so entries compare by the device they lead to; the first match in
        // readdir order wins.
        if (pEntry->d_name[0] != '.' && ::stat(strLink.c_str(), &linked) == 0 &&
            S_ISCHR(linked.st_mode) && linked.st_rdev == device.st_rdev) {
            strFound = strLink;
            break;
        }
    }
    ::closedir(pDir);
    return strFound;
}
