// A file in memory, reached through the process's own descriptor table.
#include "kernel/CTemporaryFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

#include "kernel/FileApi.h"
#include "kernel/linux/KernelError.h"
#include "kernel/linux/KernelFile.h"

namespace {

// In memory; else unnamed in the temporary folder (a kernel without memfd_create, or a
// sandbox that forbids it). Either is gone when its last descriptor closes.
int UnnamedFile() {
    const int fd = ::memfd_create("korvanto-abbild", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd >= 0)
        return fd;
    const char* pszFolder = std::getenv("TMPDIR");
    return ::open(pszFolder && *pszFolder ? pszFolder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC,
                  0600);
}

int WriteAll(int fd, const BYTE* pData, DWORD nSize) {
    for (DWORD nDone = 0; nDone < nSize;) {
        const ssize_t n = ::write(fd, pData + nDone, nSize - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        nDone += static_cast<DWORD>(n);
    }
    return 0;
}

// The path opens the file anew (its own position, from the start) wherever /proc is
// mounted; without /proc there is no such path, and that is said at once.
int Reachable(const std::string& strPath) {
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace

CTemporaryFile::~CTemporaryFile() {
    Close();
}

BOOL CTemporaryFile::Create(const BYTE* pData, DWORD nSize) {
    Close();
    const int fd = UnnamedFile();
    if (fd < 0) {
        KernelFail(static_cast<DWORD>(errno));
        return FALSE;
    }
    const std::string strPath = "/proc/self/fd/" + std::to_string(fd);
    int err = WriteAll(fd, pData, nSize);
    if (err == 0)
        err = Reachable(strPath);
    if (err != 0) {
        ::close(fd);
        KernelFail(static_cast<DWORD>(err));
        return FALSE;
    }
    // Nothing changes it from now on (a file in the folder takes no seals: it is ours alone).
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    m_hFile = KernelRegisterObject(std::make_shared<CFileObject>(fd, false, false));
    m_strPath = strPath;
    return TRUE;
}

void CTemporaryFile::Close() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_strPath.clear();
}
