// One run of korvanto-cli: the images are checked, the port is opened, the requested
// jobs run in the panel's fixed order (transfer test, erase, blank test, write, verify,
// lock bits), each through the same CDeviceLink job the panel calls, and the port is
// closed. A failed job does not stop the next. Each job ends with a summary line on
// stdout that says only what is known: the link is one-way, so bytes are "gesendet",
// never "programmiert".
#pragma once

#include <string>

#include "cli/CCliOptions.h"
#include "ui/console/CConsole.h"

class CDeviceLink;
class CProgressCtrl;

class CCliRun {
public:
    explicit CCliRun(const CCliOptions& options);

    // The exit status (CliStatus, or 128 + a signal's number).
    int Run();

private:
    struct Job;

    bool CheckImages(DWORD& nWriteSize, DWORD& nVerifySize);
    int RunJobs(DWORD nWriteSize, DWORD nVerifySize);
    bool RunJob(CDeviceLink& link, CProgressCtrl& progress, const Job& job);
    void Summary(const Job& job, const std::string& strOutcome);
    int Stopped(ConsoleStop eStop, int nSignal);

    const CCliOptions& m_options;
    std::string m_strRunning; // the job now running, for a stopped run's summary
};
