// One run of korvanto-cli: the images are checked, then every port given runs the
// requested jobs (CCliPortRun), each port on a thread of its own at the same time as
// the others, one port on the program's own thread. The ports share nothing but the
// images: each gets the bytes, frames and pauses a run on it alone would give, and a
// port that fails ends its own part while the others go on. With several ports the run
// ends with a table: each port, each job's outcome, the bytes sent, the time and the
// port's status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/CCliImage.h"
#include "cli/CCliOptions.h"
#include "cli/CCliPortRun.h"
#include "cli/CImageReader.h"
#include "ui/console/CConsole.h"

class CCliRun {
public:
    explicit CCliRun(const CCliOptions& options);
    ~CCliRun();

    // The exit status: 0 when every job on every port succeeded, else the highest status
    // of any port (CliStatus, or 128 + a signal's number). A stop (Ctrl+C, the system's
    // request to end, a notice nobody can answer) fails each running job's next write;
    // the run then ends: no further job, every port closed.
    int Run();

private:
    bool PrepareImages();
    bool PrepareImage(const CImageReader& reader, CCliImage& image);
    std::vector<int> RunPorts();
    void Table(const std::vector<int>& statuses) const;
    int ReportStop(StopCause eCause, int nSignal) const;

    const CCliOptions& m_options;
    CCliPortRun::Images m_images; // of the jobs that take one
    std::vector<std::unique_ptr<CCliPortRun>> m_ports;
};
