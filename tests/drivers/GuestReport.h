// What a run of guest-run inside the guest printed (see GuestRun.cpp), read back from
// the guest's console: the lines of one tag, split into their fields.
#pragma once

#include <string>
#include <vector>

struct ReportBox {
    long ms = 0;
    unsigned long dwError = 0;
    std::string caption;
    std::string text;
    std::string systemText;
    long sinceBarMovedMs = -1; // for a failed write: how long the write took
};

struct ReportJob {
    std::string name;
    int nResult = -1;
    long ms = 0;
    long nBarPos = -1; // where the job left the progress bar
};

struct GuestReport {
    // Reads the lines of tag from a console text.
    GuestReport(const std::string& output, const std::string& tag = "run");

    bool bEnded = false;
    int nOpened = -1;
    std::vector<ReportBox> boxes; // every box, in order
    std::vector<ReportJob> jobs;
    std::vector<std::string> termios;
    int nWhileStatus = -1;
    long closeMs = -1;
    int nLeftDescriptors = -1;
    std::string leftLocks;
    int nFree = -1;
    int nTryOpenErrno = -1;

    // The boxes captioned "Schwerer Fehler": the reports of failures.
    std::vector<ReportBox> Reports() const;
    const ReportJob* Job(const std::string& name) const;
};
