// One run of the simulated device: reads the line until a signal, the idle time, the
// command count or a vanished port ends it, hands every byte to the model with the
// time it was read, and reports the summary, the flash's checks and the exit.
#pragma once

#include <signal.h>
#include <string>

#include "sim/SimDevice.h"
#include "sim/SimFlashFiles.h"
#include "sim/SimLine.h"
#include "sim/SimOptions.h"
#include "sim/SimReport.h"

class SimSession {
public:
    // The model starts with the given flash; it reports each stream's pace.
    SimSession(const SimOptions& options, SimReport& report, SimLine& line, const SimFlash& flash);

    // SIGINT, SIGTERM and SIGHUP end a session (Run returns "signal"); a reader of the
    // report that goes away does not (SIGPIPE is ignored). Once, before Run.
    static void CatchSignals();

    // Runs until the session ends; why: "signal", "idle", "count" or "hangup".
    const char* Run();
    // Ends the model and reports SUMMARY, EXPECT, FLASH and EXIT; the exit status.
    int Finish(const char* reason);

private:
    enum class Read { Some, None, Lost };

    const char* Turn(const sigset_t& waitMask, double& lastActivity);
    double WakeAt(double nowMs, double lastActivity);
    const char* Ended(double nowMs, double lastActivity) const;
    Read ReadAvailable(double nowMs);
    void DrainAfterSignal();
    void CheckLine();
    std::string SummaryLine() const;
    bool CheckExpect();
    bool SaveFlash();

    const SimOptions& m_options;
    SimReport& m_report;
    SimLine& m_line;
    SimDevice m_device;
    std::string m_lastLine;
    long m_nLineFaults = 0;
};
