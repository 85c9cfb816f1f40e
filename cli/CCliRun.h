// One run of korvanto-cli: the images are checked, the port is opened, the requested
// jobs run in the panel's fixed order (transfer test, erase, blank test, write, verify,
// lock bits), each through the same CDeviceLink job the panel calls, and the port is
// closed. A failed job does not stop the next. Each job ends with a summary line on
// stdout that says only what is known: the link is one-way, so bytes are "gesendet",
// never "programmiert".
//
// The jobs read their image from a file. A raw image is that file; the image read from
// Intel HEX or S-records reaches them as a temporary file that lives as long as the run
// (CTemporaryFile: in memory where the system allows, never left behind).
#pragma once

#include <string>

#include "cli/CCliOptions.h"
#include "cli/CImageReader.h"
#include "kernel/CTemporaryFile.h"
#include "ui/console/CConsole.h"

class CDeviceLink;
class CProgressCtrl;

class CCliRun {
public:
    explicit CCliRun(const CCliOptions& options);

    // The exit status (CliStatus, or 128 + a signal's number). A stop (Ctrl+C, the
    // system's request to end, a notice nobody can answer) fails the running job's next
    // write; the run then ends: no further job, the port closed.
    int Run();

private:
    struct Job;
    // An image named by --write or --verify, as its job sends it.
    struct Image {
        std::string strSource; // the file as the user named it
        std::string strSend;   // the file the job reads: the source, or converted's
        CImageReader::Format eFormat = CImageReader::Format::Raw;
        DWORD nSize = 0;          // the bytes sent after the frame
        CTemporaryFile converted; // the image read from records
    };

    bool PrepareImages();
    bool PrepareImage(const CImageReader& reader, Image& image);
    int RunJobs();
    bool RunJob(CDeviceLink& link, CProgressCtrl& progress, const Job& job);
    void Summary(const Job& job, const std::string& strOutcome);
    void ImageSummary(const Job& job);
    int Stopped(ConsoleStop eStop, int nSignal);

    const CCliOptions& m_options;
    Image m_write, m_verify;
    std::string m_strRunning; // the job now running, for a stopped run's summary
};
