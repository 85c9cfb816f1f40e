// The six device jobs as korvanto-cli offers them, in the order every run performs them
// (the panel's fixed order): each job's command, its option, its names, whether it takes
// an image, and how it sets its bar. The options, the run, the help, the completion (made
// from the help) and the table at the end of a run all go by this table, so a job is
// added here and in device/ alone.
#pragma once

#include <cstddef>
#include <string>

#include "kernel/CString.h"
#include "kernel/WinTypes.h"

class CDeviceLink;
class CProgressCtrl;

// The job's call on the link; strImage is the image's path for a job that takes one.
using CliJobCall = BOOL (*)(CDeviceLink& link, CProgressCtrl* pProgress, const CString& strImage);

// How a job sets its bar, as the progress line reads it (CConsoleJob).
struct CliJobBar {
    DWORD nFixedBytes; // the bytes it puts on the line besides an image's: frame, fixed stream
    BOOL bWaits;       // it only waits after its frame: the position counts waits
    int nPosBytes;     // a stream's bytes on the line besides the bar's position
};

struct CliJob {
    BYTE code;             // the command frame's code (device/DeviceFacts.h)
    const char* pszOption; // "erase": --erase
    const char* pszName;   // "Löschen": in the progress line, the summary and the table
    const char* pszBox;    // "löschen": the panel's check box, also the summary of an image
    // The help's words after the option; a '\n' continues them on the next line.
    const char* pszHelp;
    bool bImage; // takes an image: --write DATEI
    CliJobBar bar;
    bool bFoundOnDevice; // what it found only the device shows (blank test, verify)
    CliJobCall pfnRun;
};

constexpr size_t CLI_JOBS = 6;
extern const CliJob kCliJobs[CLI_JOBS];

// The index in kCliJobs of the job with this option ("erase"), or CLI_JOBS for none.
size_t FindCliJob(const std::string& strOption);
