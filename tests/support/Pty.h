// A pseudo-terminal: the port side (slave) under Path(), and the far end (master)
// that sees what the port sends and feeds what it receives.
#pragma once

#include <string>

class Pty {
public:
    // bRaw: the terminal starts raw (no translation, no echo) instead of as the
    // system opens it; the port's own settings are the program's to make either way.
    explicit Pty(bool bRaw = false);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return m_master >= 0 && m_slave >= 0; }
    int Master() const { return m_master; }
    int Slave() const { return m_slave; } // a descriptor of the port side, kept open
    const std::string& Path() const { return m_path; }
    // Makes the port COMn of the program (KORVANTO_COMn names Path()).
    void MapTo(int nCom) const;
    void CloseMaster(); // hangs the port up
    void CloseSlave();  // leaves the port side to whoever opens it

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};
