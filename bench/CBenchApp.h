// The benchmark program: an application object whose InitInstance runs one
// measurement on the real device link and the real progress bar, prints its
// figures as one line of key=value fields and ends the process.
#pragma once

#include <string>
#include <vector>

#include "ui/CWinApp.h"

class CBenchApp : public CWinApp {
public:
    CBenchApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    int RunWrite(bool bVisible);
    int RunPacing();
    // strLine: uart or ftdi (modelled), empty for a real port.
    int RunLine(const std::string& strJob, bool bTcdrain, const std::string& strLine);
    // Every port in ports at once, one thread a port, on modelled 16550s (or FTDI adapters).
    int RunPorts(const std::string& strImage, bool bFtdi, const std::vector<std::string>& ports);

    int m_nExitCode;
};
