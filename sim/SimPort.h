// The device at the far end of a real serial line: a port of this machine joined to
// the program's port by a null-modem cable, set to what the device wants.
#pragma once

#include <string>

#include "sim/SimLine.h"

class SimPort : public SimLine {
public:
    explicit SimPort(const std::string& path) : m_path(path) {}
    ~SimPort() override;
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    // Opens, locks and sets up the port; false with the reason on stderr.
    bool Open();

    int Fd() const override { return m_fd; }
    std::string ReadyLine() const override { return "READY port=" + m_path; }
    bool EndsWhenClosed() const override { return true; }
    // The program's settings are on the other port, out of sight.
    bool Settings(std::string&, bool&) const override { return false; }
    double Upkeep(double) override { return -1; }

private:
    bool OpenExclusive();
    bool SetDeviceMode();
    void AskLowLatency();

    std::string m_path;
    int m_fd = -1;
};
