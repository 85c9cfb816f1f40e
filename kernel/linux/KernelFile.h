// Internal to the binding: an open file or serial port behind a HANDLE.
#pragma once

#include <mutex>
#include <vector>

#include "kernel/linux/KernelObject.h"

class CPortIo;

class CFileObject : public CKernelObject {
public:
    CFileObject(int fd, bool bPort, bool bTerminal);
    ~CFileObject() override;
    int Close() override;

    int Descriptor() const { return m_fd; }
    // TRUE for a port (its descriptor non-blocking: its calls wait in CPortIo).
    bool IsPort() const { return m_bPort; }
    // TRUE for a port whose path is a terminal (termios applies).
    bool IsTerminal() const { return m_bTerminal; }

    // The reads and writes under way on the port (CPortIo registers itself).
    void BeginIo(CPortIo& io);
    void EndIo(CPortIo& io);
    // Cancels every one of them: false when none is under way.
    bool CancelIo();

private:
    int m_fd;
    bool m_bPort;
    bool m_bTerminal;
    std::mutex m_ioLock;
    std::vector<CPortIo*> m_ioUnderWay;
};
