// Files and serial ports behind HANDLEs.
#include "kernel/FileApi.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "kernel/linux/KernelError.h"
#include "kernel/linux/KernelFile.h"
#include "kernel/linux/LineDrain.h"
#include "kernel/linux/PortIo.h"
#include "kernel/linux/PortRefusal.h"
#include "kernel/linux/SerialPort.h"

namespace {

int AccessFlags(DWORD dwDesiredAccess) {
    const bool read = dwDesiredAccess & GENERIC_READ;
    const bool write = dwDesiredAccess & GENERIC_WRITE;
    if (read && write)
        return O_RDWR;
    return write ? O_WRONLY : O_RDONLY;
}

bool CreationFlags(DWORD dwCreationDisposition, int& flags) {
    switch (dwCreationDisposition) {
    case OPEN_EXISTING:
        flags = 0;
        return true;
    case CREATE_NEW:
        flags = O_CREAT | O_EXCL;
        return true;
    case CREATE_ALWAYS:
        flags = O_CREAT | O_TRUNC;
        return true;
    case OPEN_ALWAYS:
        flags = O_CREAT;
        return true;
    default:
        return false;
    }
}

HANDLE Fail(int err) {
    KernelFail(static_cast<DWORD>(err));
    return INVALID_HANDLE_VALUE;
}

HANDLE Register(int fd, bool bPort, bool bTerminal) {
    return KernelRegisterObject(std::make_shared<CFileObject>(fd, bPort, bTerminal));
}

HANDLE OpenPort(const std::string& path) {
    int fd = -1;
    bool bTerminal = false;
    if (int err = KernelOpenPort(path, fd, bTerminal)) {
        // The user sees which device, and what the binding found out about the refusal.
        KernelFailWithDetail(static_cast<DWORD>(err), path, KernelPortRefusalCause(err, path));
        return INVALID_HANDLE_VALUE;
    }
    if (bTerminal)
        KernelOpenLine(fd);
    return Register(fd, true, bTerminal);
}

// The system's text for the error names the path ("Ist ein Verzeichnis (bilder)"): a
// report that has only the program's own words would not say which file it could not
// open.
HANDLE FailNamed(int err, const char* path) {
    KernelFailWithDetail(static_cast<DWORD>(err), path);
    return INVALID_HANDLE_VALUE;
}

// Only a regular file opens. Opened non-blocking, so that a FIFO never waits for
// a writer; anything else is refused before a single byte is read.
HANDLE OpenFile(const char* path, DWORD dwDesiredAccess, DWORD dwCreationDisposition) {
    int creation = 0;
    if (!CreationFlags(dwCreationDisposition, creation))
        return Fail(EINVAL);
    const int fd = ::open(
        path, AccessFlags(dwDesiredAccess) | creation | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return FailNamed(errno, path);
    struct stat st;
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO; // FIFO, socket, device: no image file
    const int flags = err == 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (err == 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        err = errno;
    if (err != 0) {
        ::close(fd);
        return FailNamed(err, path);
    }
    return Register(fd, false, false);
}

// A character device opened to be written (/dev/ttyUSB0, /dev/serial/by-id/...) is a
// port named by its path, as the COMn names are; image files are only ever read. So is
// such a path that leads nowhere: an adapter that is not plugged in.
bool IsPortPath(const char* path, DWORD dwDesiredAccess, DWORD dwCreationDisposition) {
    struct stat st;
    if ((dwDesiredAccess & GENERIC_WRITE) == 0 || dwCreationDisposition != OPEN_EXISTING)
        return false;
    if (::stat(path, &st) != 0)
        return errno == ENOENT;
    return S_ISCHR(st.st_mode);
}

std::shared_ptr<CFileObject> LookupFile(HANDLE h) {
    std::shared_ptr<CFileObject> file = KernelLookup<CFileObject>(h);
    if (!file)
        KernelFail(EBADF);
    return file;
}

// A port's descriptor is non-blocking: when it takes or gives nothing, its call waits
// for it (io), so that a cancel ends the wait. Any other descriptor blocks by itself.
int WaitReady(int err, int fd, short events, CPortIo* io) {
    if (err == EINTR)
        return 0;
    if (io && (err == EAGAIN || err == EWOULDBLOCK))
        return io->WaitReady(fd, events);
    return err;
}

BOOL WriteAll(int fd, const BYTE* p, DWORD n, DWORD& done, CPortIo* io) {
    while (done < n) {
        const ssize_t w = ::write(fd, p + done, n - done);
        if (w > 0) {
            done += static_cast<DWORD>(w);
        } else if (int err = WaitReady(w < 0 ? errno : EIO, fd, POLLOUT, io)) {
            KernelFail(static_cast<DWORD>(err));
            return FALSE;
        }
    }
    return TRUE;
}

// Until all n bytes are there or the end of the file: no time-outs are set.
BOOL ReadAll(int fd, BYTE* p, DWORD n, DWORD& done, CPortIo* io) {
    while (done < n) {
        const ssize_t r = ::read(fd, p + done, n - done);
        if (r == 0)
            break;
        if (r > 0) {
            done += static_cast<DWORD>(r);
        } else if (int err = WaitReady(errno, fd, POLLIN, io)) {
            KernelFail(static_cast<DWORD>(err));
            return FALSE;
        }
    }
    return TRUE;
}

// A port write waits until its bytes are on their way.
BOOL WaitOnItsWay(int fd, DWORD nBytes, KernelClock::time_point queuedAt, CPortIo& io) {
    if (int err = KernelWaitOnItsWay(fd, nBytes, queuedAt, io)) {
        KernelFail(static_cast<DWORD>(err));
        return FALSE;
    }
    return TRUE;
}

// On a port the call returns once the bytes are on their way at the line rate; a
// cancel ends it wherever it waits. The line time counts from when the bytes had been
// handed over: never earlier than the line can have them.
BOOL WritePort(CFileObject& port, const BYTE* p, DWORD n, DWORD& done) {
    CPortIo io(port);
    if (!WriteAll(port.Descriptor(), p, n, done, &io))
        return FALSE;
    return !port.IsTerminal() || WaitOnItsWay(port.Descriptor(), done, KernelClock::now(), io);
}

} // namespace

CFileObject::CFileObject(int fd, bool bPort, bool bTerminal)
    : m_fd(fd), m_bPort(bPort), m_bTerminal(bTerminal) {}

CFileObject::~CFileObject() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void CFileObject::BeginIo(CPortIo& io) {
    std::lock_guard<std::mutex> guard(m_ioLock);
    m_ioUnderWay.push_back(&io);
}

void CFileObject::EndIo(CPortIo& io) {
    std::lock_guard<std::mutex> guard(m_ioLock);
    m_ioUnderWay.erase(std::find(m_ioUnderWay.begin(), m_ioUnderWay.end(), &io));
}

bool CFileObject::CancelIo() {
    std::lock_guard<std::mutex> guard(m_ioLock);
    for (CPortIo* io : m_ioUnderWay)
        io->Cancel();
    return !m_ioUnderWay.empty();
}

int CFileObject::Close() {
    // The last bytes a write left on their way have to leave before the port goes.
    const int lineErr = m_bTerminal ? KernelCloseLine(m_fd) : 0;
    if (m_bPort)
        KernelReleasePort(m_fd, m_bTerminal);
    const int fd = m_fd;
    m_fd = -1;
    // On Linux the descriptor is gone even when close reports EINTR.
    const int err = ::close(fd) != 0 && errno != EINTR ? errno : 0;
    return err != 0 ? err : lineErr;
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD /*dwFlagsAndAttributes*/, HANDLE /*hTemplateFile*/) {
    if (lpFileName == nullptr || *lpFileName == '\0')
        return Fail(ENOENT);
    // Ports are always exclusive, whatever the share mode. A name is never mapped here: the
    // caller that opens a port gives its device (PortDeviceName).
    if (IsPortPath(lpFileName, dwDesiredAccess, dwCreationDisposition))
        return OpenPort(lpFileName);
    return OpenFile(lpFileName, dwDesiredAccess, dwCreationDisposition);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    std::shared_ptr<CFileObject> file = LookupFile(hFile);
    if (!file)
        return FALSE;
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        KernelFail(EINVAL);
        return FALSE;
    }
    BYTE* p = static_cast<BYTE*>(lpBuffer);
    DWORD done = 0;
    BOOL ok = FALSE;
    if (file->IsPort()) {
        CPortIo io(*file);
        ok = ReadAll(file->Descriptor(), p, nNumberOfBytesToRead, done, &io);
    } else {
        ok = ReadAll(file->Descriptor(), p, nNumberOfBytesToRead, done, nullptr);
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    return ok;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    std::shared_ptr<CFileObject> file = LookupFile(hFile);
    if (!file)
        return FALSE;
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) {
        KernelFail(EINVAL);
        return FALSE;
    }
    const BYTE* p = static_cast<const BYTE*>(lpBuffer);
    DWORD done = 0;
    const BOOL ok = file->IsPort()
                        ? WritePort(*file, p, nNumberOfBytesToWrite, done)
                        : WriteAll(file->Descriptor(), p, nNumberOfBytesToWrite, done, nullptr);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    return ok;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    std::shared_ptr<CFileObject> file = LookupFile(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (::fstat(file->Descriptor(), &st) != 0) {
        KernelFail(static_cast<DWORD>(errno));
        return INVALID_FILE_SIZE;
    }
    const unsigned long long size = static_cast<unsigned long long>(st.st_size);
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    const DWORD low = static_cast<DWORD>(size & 0xFFFFFFFFu);
    if (low == INVALID_FILE_SIZE)
        KernelFail(ERROR_SUCCESS); // tells a real size from a failure
    return low;
}

BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
    std::shared_ptr<CFileObject> file = LookupFile(hFile);
    if (!file)
        return FALSE;
    // Only a port's calls wait; none is overlapped.
    if (lpOverlapped != nullptr || !file->CancelIo()) {
        KernelFail(ERROR_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
    std::shared_ptr<CKernelObject> object = KernelUnregisterObject(hObject);
    if (!object) {
        KernelFail(EBADF);
        return FALSE;
    }
    if (int err = object->Close()) {
        KernelFail(static_cast<DWORD>(err));
        return FALSE;
    }
    return TRUE;
}
