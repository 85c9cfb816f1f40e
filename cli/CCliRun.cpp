#include "cli/CCliRun.h"

#include <csignal>
#include <iostream>

#include "cli/CImageCheck.h"
#include "cli/CliStatus.h"
#include "device/CDeviceLink.h"
#include "ui/CProgressCtrl.h"

namespace {

constexpr DWORD FRAME_BYTES = 3;
constexpr DWORD TRANSFERTEST_BYTES = FRAME_BYTES + 255;
constexpr DWORD BLANKTEST_BYTES = FRAME_BYTES + 2048;
// After data byte p (counted from 0) the frame and p + 1 bytes are on the line.
constexpr int AFTER_DATA_BYTE = FRAME_BYTES + 1;

// Thrown by the binding's stop handler: the run ends, and every object of the run ends
// with it, the link too, which closes the port and removes its lock file.
struct CRunStopped {
    ConsoleStop eStop;
    int nSignal;
};

int Status(CliStatus eStatus) {
    return static_cast<int>(eStatus);
}

void Message(const std::string& strText) {
    std::cerr << "korvanto-cli: " + strText + "\n" << std::flush;
}

} // namespace

// One step of the fixed order.
struct CCliRun::Job {
    bool bRequested;
    CConsoleJob plan;
    BOOL (*pfnRun)(CDeviceLink& link, CProgressCtrl* pProgress, const CString& strImage);
    const std::string* pstrImage; // write and verify: the image, named in the summary
    bool bFoundOnDevice;          // blank test and verify: what they found, the device shows
};

CCliRun::CCliRun(const CCliOptions& options) : m_options(options) {}

int CCliRun::Run() {
    DWORD nWriteSize = 0, nVerifySize = 0;
    if (!CheckImages(nWriteSize, nVerifySize))
        return Status(CliStatus::ImageRefused);
    CConsole& console = CConsole::Get();
    console.SetQuiet(m_options.m_bQuiet);
    console.SetAnswerYes(m_options.m_bYes);
    console.SetStopHandler([](ConsoleStop eStop, int nSignal) {
        throw CRunStopped{eStop, nSignal};
    });
    console.CatchSignals();
    try {
        return RunJobs(nWriteSize, nVerifySize);
    } catch (const CRunStopped& stopped) {
        return Stopped(stopped.eStop, stopped.nSignal);
    }
}

bool CCliRun::CheckImages(DWORD& nWriteSize, DWORD& nVerifySize) {
    CImageCheck check(m_options.m_bForce);
    for (const auto& [pstrPath, pnSize] :
         {std::make_pair(&m_options.m_strWriteImage, &nWriteSize),
          std::make_pair(&m_options.m_strVerifyImage, &nVerifySize)}) {
        if (pstrPath->empty())
            continue;
        if (!check.Check(*pstrPath)) {
            Message(check.m_strReason + "\nNichts wurde geöffnet oder gesendet.");
            return false;
        }
        *pnSize = check.m_nSize;
    }
    return true;
}

int CCliRun::RunJobs(DWORD nWriteSize, DWORD nVerifySize) {
    CConsole& console = CConsole::Get();
    bool bFailed = false;
    int nReportsBefore = 0;
    {
        CDeviceLink link(CString(m_options.m_strPort.c_str()));
        if (!link.m_bOpen)
            return Status(CliStatus::Port);
        nReportsBefore = console.ErrorReports();
        CProgressCtrl progress;
        progress.Attach(console.ProgressWindow());
        const Job jobs[] = {
            {m_options.m_bTest,
             {"Übertragungstest", TRANSFERTEST_BYTES, FALSE, 0},
             [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.TransferTest(p); },
             nullptr,
             false},
            {m_options.m_bErase,
             {"Löschen", FRAME_BYTES, TRUE, 0},
             [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.Erase(p); },
             nullptr,
             false},
            {m_options.m_bBlank,
             {"Leer-Test", BLANKTEST_BYTES, FALSE, AFTER_DATA_BYTE},
             [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.BlankTest(p); },
             nullptr,
             true},
            {!m_options.m_strWriteImage.empty(),
             {"Schreiben", FRAME_BYTES + nWriteSize, FALSE, AFTER_DATA_BYTE},
             [](CDeviceLink& l, CProgressCtrl* p, const CString& s) { return l.Write(p, s); },
             &m_options.m_strWriteImage,
             false},
            {!m_options.m_strVerifyImage.empty(),
             {"Vergleichen", FRAME_BYTES + nVerifySize, FALSE, AFTER_DATA_BYTE},
             [](CDeviceLink& l, CProgressCtrl* p, const CString& s) { return l.Verify(p, s); },
             &m_options.m_strVerifyImage,
             true},
            {m_options.m_bLock,
             {"Schreibschutz", FRAME_BYTES, TRUE, 0},
             [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.WriteLockBits(p); },
             nullptr,
             false},
        };
        for (const Job& job : jobs) {
            if (job.bRequested && !RunJob(link, progress, job))
                bFailed = true;
        }
    }
    // Closing the port reports its own failure.
    if (bFailed || console.ErrorReports() != nReportsBefore)
        return Status(CliStatus::JobFailed);
    return Status(CliStatus::Ok);
}

bool CCliRun::RunJob(CDeviceLink& link, CProgressCtrl& progress, const Job& job) {
    CConsole& console = CConsole::Get();
    if (console.CaughtSignal() != 0)
        throw CRunStopped{ConsoleStop::Signal, console.CaughtSignal()};
    m_strRunning = job.plan.pszName;
    console.BeginJob(job.plan);
    const CString strImage(job.pstrImage ? job.pstrImage->c_str() : "");
    const BOOL bOk = job.pfnRun(link, &progress, strImage);
    console.EndJob();
    m_strRunning.clear();
    if (!bOk) {
        Summary(job, "fehlgeschlagen (Meldung oben).");
        return false;
    }
    std::string strSent = std::to_string(console.BytesSent()) + " Bytes gesendet";
    if (job.pstrImage)
        strSent += " (" + *job.pstrImage + ")";
    strSent += ".";
    // The link reads nothing back.
    if (job.bFoundOnDevice)
        strSent += " Das Ergebnis zeigt nur das Programmiergerät.";
    Summary(job, strSent);
    return true;
}

void CCliRun::Summary(const Job& job, const std::string& strOutcome) {
    if (!m_options.m_bQuiet)
        std::cout << std::string(job.plan.pszName) + ": " + strOutcome + "\n" << std::flush;
}

// Every object of the run has ended: the port is closed and free again.
int CCliRun::Stopped(ConsoleStop eStop, int nSignal) {
    CConsole& console = CConsole::Get();
    console.EndJob(); // the stopped job's last line shows where it stood
    if (!m_strRunning.empty() && !m_options.m_bQuiet)
        std::cout << m_strRunning + ": abgebrochen.\n" << std::flush;
    if (eStop == ConsoleStop::Unanswered) {
        Message("Der Hinweis vor dem Schreibschutz braucht eine Antwort: am Terminal Enter, in "
                "einem Skript --yes. Der Schreibschutz wurde nicht gesendet, der Port ist wieder "
                "frei.");
        return Status(CliStatus::Unanswered);
    }
    Message((nSignal == SIGINT ? std::string("abgebrochen mit Strg+C")
                               : "beendet durch Signal " + std::to_string(nSignal)) +
            ". Der laufende Auftrag wurde mittendrin beendet, die folgenden nicht mehr "
            "ausgeführt; der Port ist wieder frei.");
    return SIGNAL_STATUS_BASE + nSignal;
}
