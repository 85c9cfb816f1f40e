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
#include "cli/CCliTable.h"
#include "cli/CImageReader.h"
#include "ui/console/CConsole.h"

class CCliEvents;
class CCliStation;

// A station's run (CCliStation) runs the ports in cycles, one chip per port each: every
// chip takes its number and record before its port opens, and its image carries its
// number. With --repeat a prompt follows each cycle, and the session ends with a table
// of all its chips.
class CCliRun {
public:
    // pEvents: --json's events, or none.
    explicit CCliRun(const CCliOptions& options, CCliEvents* pEvents = nullptr);
    ~CCliRun();

    // The exit status: 0 when every job on every port succeeded, else the highest status
    // of any port (CliStatus, or 128 + a signal's number). A stop (Ctrl+C, the system's
    // request to end, a notice nobody can answer) fails each running job's next write;
    // the run then ends: no further job, every port closed.
    int Run();

private:
    bool PrepareImages();
    bool PrepareImage(const CImageReader& reader, CCliImage& image);
    bool CheckSerialPlace(const CCliImage& image) const;
    bool OpenStation();
    void StartSession();
    int RunCycle(const std::string& strBoard);
    bool BeginCycle(const std::string& strBoard);
    bool AskAgain() const;
    void StartPorts();
    bool NumberImages();
    bool NumberImage(const CCliImage& image, size_t nPort, CCliImage& numbered);
    std::vector<int> RunPorts();
    bool FinishChips(const std::vector<int>& statuses);
    bool NextChip(std::string& strBoard);
    void Table(const std::vector<int>& statuses) const;
    void AddChipRows(const std::vector<int>& statuses, const std::string& strBoard);
    int EndSession(int nStatus);
    int ReportStop(StopCause eCause, int nSignal) const;

    const CCliOptions& m_options;
    CCliEvents* m_pEvents;
    CCliPortRun::Images m_images;            // of the jobs that take one
    std::unique_ptr<CCliStation> m_pStation; // a station's run
    // Each port's images with its chip's number in place (a station's run with --serial).
    std::vector<std::unique_ptr<CCliPortRun::Images>> m_numbered;
    std::vector<std::unique_ptr<CCliPortRun>> m_ports;
    CCliTable m_chips; // --repeat: every chip of the session
    size_t m_nChips = 0, m_nSent = 0, m_nFailed = 0;
    bool m_bStationFailed = false;
};
