// The benchmark program: an application object whose InitInstance runs one
// measurement on the real device link and the real progress bar, prints its
// figures as one line of key=value fields and ends the process.
#pragma once

#include <string>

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

    int m_nExitCode;
};
