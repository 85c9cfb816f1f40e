// Internal to the binding: an open file or serial port behind a HANDLE.
#pragma once

#include "kernel/posix/KernelObject.h"

class CFileObject : public CKernelObject {
public:
    CFileObject(int fd, bool bPort, bool bTerminal);
    ~CFileObject() override;
    int Close() override;

    int Descriptor() const { return m_fd; }
    // TRUE for a port whose path is a terminal (termios applies).
    bool IsTerminal() const { return m_bTerminal; }

private:
    int m_fd;
    bool m_bPort;
    bool m_bTerminal;
};
