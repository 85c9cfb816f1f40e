/*
 * Opens a pseudo-terminal pair and owns both descriptors until destruction; a failed open leaves
 * both at -1 and the path empty, so Ok() is false.
 */
#include "tests/support/Pty.h"

#include <cstdlib>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

Pty::Pty(bool bRaw) {
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_path = name;
    if (bRaw) {
        termios t;
        ::tcgetattr(m_master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
    }
}

Pty::~Pty() {
    CloseMaster();
    CloseSlave();
}

void Pty::MapTo(int nCom) const {
    ::setenv(("KORVANTO_COM" + std::to_string(nCom)).c_str(), m_path.c_str(), 1);
}

void Pty::CloseMaster() {
    if (m_master >= 0)
        ::close(m_master);
    // Reset to -1 even when already closed, so the destructor's second call closes nothing twice.
    m_master = -1;
}

void Pty::CloseSlave() {
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
}
