// The device on a pseudo-terminal, reachable at a path of the user's choice: a symlink
// to the slave side. The simulator keeps the slave open (parked, see SimParking), so
// that the line stays up while the program opens and closes the port between runs.
#pragma once

#include <string>

#include "sim/SimLine.h"
#include "sim/SimParking.h"

class SimPtyLink : public SimLine {
public:
    explicit SimPtyLink(const std::string& linkPath) : m_link(linkPath) {}
    ~SimPtyLink() override; // removes the link (if it is still ours) and closes the terminal
    SimPtyLink(const SimPtyLink&) = delete;
    SimPtyLink& operator=(const SimPtyLink&) = delete;

    // Creates the terminal and the link; false with the reason on stderr.
    bool Open();

    int Fd() const override { return m_master; }
    std::string ReadyLine() const override { return "READY link=" + m_link; }
    bool EndsWhenClosed() const override { return false; }
    // The master side reports the settings the program put on the slave.
    bool Settings(std::string& text, bool& wanted) const override;
    // Clears the program's exclusive mark once its lock is gone; every 100 ms.
    double Upkeep(double nowMs) override;

private:
    bool OpenMaster();
    bool HoldSlave();
    bool MakeLink();
    void RemoveLink();
    void ReleaseExclusive();

    std::string m_link;
    std::string m_slaveName;
    int m_master = -1;
    SimParking m_parking;
    bool m_bLinked = false;
};
