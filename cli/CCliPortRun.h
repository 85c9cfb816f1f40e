// One port's part of a run of korvanto-cli, on the thread that serves the port: the port
// is opened, the requested jobs run in the order of kCliJobs (the panel's fixed order:
// transfer test, erase, blank test, write, verify, lock bits), each through the same
// CDeviceLink job the panel calls, and the port is closed. A failed job does not stop the next.
// Each job ends with a summary line on stdout that says only what is known: the link is one-way, so
// bytes are "gesendet", never "programmiert". What the run did stays for the run's table.
//
// The stop (Ctrl+C, the system's request to end, a notice nobody can answer) fails the
// running job's next write, so that it ends on its own failure path; no later job runs,
// and the link closes the port.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CCliImage.h"
#include "cli/CCliOptions.h"
#include "cli/CliJobs.h"
#include "station/CChipRecord.h"
#include "ui/console/CConsole.h"

class CCliEvents;
class CDeviceLink;
class CProgressCtrl;

class CCliPortRun {
public:
    // What became of a job on this port.
    enum class Outcome { NotRun, Sent, Failed, Stopped };
    using Images = std::array<CCliImage, CLI_JOBS>;

    // images: for each job of kCliJobs that takes an image, the image it sends.
    // bSummaries: a summary line per job on stdout. pEvents: --json's events, or none;
    // serial: the chip's number, for them and the summaries.
    CCliPortRun(const CCliOptions& options, const CCliPort& port, const Images& images,
                bool bSummaries, CCliEvents* pEvents = nullptr,
                std::optional<uint64_t> serial = std::nullopt);

    // Runs the port's jobs; its status (CliStatus, or 128 + a signal's number).
    int Run();

    const CCliPort& Port() const { return m_port; }
    Outcome JobOutcome(size_t nJob) const { return m_outcomes[nJob]; }
    DWORD BytesSent() const { return m_nBytesSent; }
    // The stop came in the pause after the running job's last byte.
    bool StoppedInPause() const { return m_bStoppedInPause; }
    double Seconds() const { return m_dSeconds; }
    // The chip's jobs for its record, in the fixed order, and its status from the port's.
    std::vector<CChipJob> ChipJobs() const;
    static const char* ChipStatus(int nPortStatus);

private:
    struct Job;
    int RunJobs();
    bool RunJob(CDeviceLink& link, CProgressCtrl& progress, const Job& job);
    void Summary(const Job& job, const std::string& strOutcome);
    void ImageSummary(const Job& job, DWORD nSent);
    int FinishStopped();

    const CCliOptions& m_options;
    const CCliPort& m_port;
    const Images& m_images;
    bool m_bSummaries;
    CCliEvents* m_pEvents;
    std::optional<uint64_t> m_serial;
    std::vector<Outcome> m_outcomes = std::vector<Outcome>(CLI_JOBS, Outcome::NotRun);
    std::vector<DWORD> m_jobBytes = std::vector<DWORD>(CLI_JOBS, 0);
    size_t m_nRunning = CLI_JOBS; // the job now running, CLI_JOBS for none
    DWORD m_nRunningLineBytes = 0;
    bool m_bRunningSent = false; // the stopped job's writes all went through
    bool m_bStoppedInPause = false;
    DWORD m_nBytesSent = 0;
    double m_dSeconds = 0;
};
