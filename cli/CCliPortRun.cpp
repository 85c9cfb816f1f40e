#include "cli/CCliPortRun.h"

#include <chrono>

#include "cli/CCliEvents.h"
#include "image/CRecordLine.h"
#include "cli/CliStatus.h"
#include "device/CDeviceLink.h"
#include "ui/CProgressCtrl.h"

namespace {

// The bytes a second the port's line carries at its settings: a start bit, the data
// bits, the parity bit, the stop bits; 0 when the settings cannot be read.
double LineBytesPerSecond(HANDLE hPort) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(hPort, &dcb))
        return 0;
    const double dStopBits = dcb.StopBits == TWOSTOPBITS    ? 2
                             : dcb.StopBits == ONE5STOPBITS ? 1.5
                                                            : 1;
    return dcb.BaudRate / (1 + dcb.ByteSize + (dcb.Parity != NOPARITY ? 1 : 0) + dStopBits);
}

const char* OutcomeName(CCliPortRun::Outcome eOutcome) {
    switch (eOutcome) {
    case CCliPortRun::Outcome::Sent:
        return "sent";
    case CCliPortRun::Outcome::Failed:
        return "failed";
    case CCliPortRun::Outcome::Stopped:
        return "stopped";
    case CCliPortRun::Outcome::NotRun:
        break;
    }
    return "not_run";
}

} // namespace

// A job of this port's run.
struct CCliPortRun::Job {
    size_t nIndex;
    const CliJob& kind;
    CConsoleJob plan;
    const CCliImage* pImage; // a job that takes an image: the image, named in the summary
};

CCliPortRun::CCliPortRun(const CCliOptions& options, const CCliPort& port, const Images& images,
                         bool bSummaries, CCliEvents* pEvents, std::optional<uint64_t> serial)
    : m_options(options), m_port(port), m_images(images),
      m_bSummaries(bSummaries && !options.m_bQuiet), m_pEvents(pEvents), m_serial(serial) {}

std::vector<CChipJob> CCliPortRun::ChipJobs() const {
    std::vector<CChipJob> jobs;
    for (size_t n = 0; n < CLI_JOBS; ++n) {
        if (m_options.m_jobs[n].bRequested)
            jobs.push_back({kCliJobs[n].pszOption, OutcomeName(m_outcomes[n]), m_jobBytes[n]});
    }
    return jobs;
}

// Sent only when every job was; a stop (Ctrl+C, the system's request) is "stopped".
const char* CCliPortRun::ChipStatus(int nPortStatus) {
    if (nPortStatus == StatusCode(CliStatus::Ok))
        return CChipRecord::SENT;
    if (nPortStatus > SIGNAL_STATUS_BASE)
        return CChipRecord::STOPPED;
    return CChipRecord::FAILED;
}

int CCliPortRun::Run() {
    const auto start = std::chrono::steady_clock::now();
    const int nStatus = RunJobs();
    m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return nStatus;
}

int CCliPortRun::RunJobs() {
    CConsole& console = CConsole::Get();
    bool bFailed = false;
    int nReportsBefore = 0;
    {
        CDeviceLink link(CString(m_port.strName.c_str()));
        if (!link.m_bOpen)
            return StatusCode(CliStatus::Port);
        nReportsBefore = console.ErrorReports();
        const double dLineBytesPerSecond = LineBytesPerSecond(link.m_hPort);
        CProgressCtrl progress;
        progress.Attach(console.ProgressWindow());
        for (size_t n = 0; n < CLI_JOBS; ++n) {
            if (console.Stopped())
                break;
            if (!m_options.m_jobs[n].bRequested)
                continue;
            const CliJob& kind = kCliJobs[n];
            const CCliImage* pImage = kind.bImage ? &m_images[n] : nullptr;
            const DWORD nLineBytes = kind.bar.nFixedBytes + (pImage ? pImage->nSize : 0);
            const Job job{n, kind,
                          CConsoleJob{kind.pszName, nLineBytes, kind.bar.bWaits, kind.bar.nPosBytes,
                                      dLineBytesPerSecond},
                          pImage};
            if (!RunJob(link, progress, job))
                bFailed = true;
        }
    }
    // The stopped job has ended on its failed write, the link has closed the port.
    if (console.Stopped())
        return FinishStopped();
    // Closing the port reports its own failure.
    if (bFailed || console.ErrorReports() != nReportsBefore)
        return StatusCode(CliStatus::JobFailed);
    return StatusCode(CliStatus::Ok);
}

bool CCliPortRun::RunJob(CDeviceLink& link, CProgressCtrl& progress, const Job& job) {
    CConsole& console = CConsole::Get();
    m_nRunning = job.nIndex;
    if (m_pEvents)
        m_pEvents->JobStart(m_port.strName, job.kind.pszOption, m_serial);
    m_nRunningLineBytes = job.plan.nLineBytes;
    console.BeginJob(job.plan);
    const CString strImage(job.pImage ? job.pImage->held.Path().c_str() : "");
    const BOOL bOk = job.kind.pfnRun(link, &progress, strImage);
    if (console.Stopped()) {
        m_bRunningSent = bOk != FALSE;
        return false; // its line and its summary follow the stop's
    }
    console.EndJob(bOk != FALSE);
    m_nRunning = CLI_JOBS;
    m_nBytesSent += console.BytesSent();
    m_jobBytes[job.nIndex] = console.BytesSent();
    m_outcomes[job.nIndex] = bOk ? Outcome::Sent : Outcome::Failed;
    if (m_pEvents)
        m_pEvents->JobEnd(m_port.strName, job.kind.pszOption, OutcomeName(m_outcomes[job.nIndex]),
                          console.BytesSent());
    if (!bOk) {
        Summary(job, "fehlgeschlagen (Meldung oben).");
        return false;
    }
    if (job.pImage) {
        ImageSummary(job, console.BytesSent());
        return true;
    }
    std::string strSent = std::to_string(console.BytesSent()) + " Bytes gesendet.";
    // The link reads nothing back.
    if (job.kind.bFoundOnDevice)
        strSent += " Das Ergebnis zeigt nur das Programmiergerät.";
    Summary(job, strSent);
    return true;
}

// "Schreiben: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.ihx (Intel HEX,
// 0x0000–0x0042).": the bytes on the line, as the progress counted them, then the image's,
// where they came from, what the file was and the addresses they went to.
void CCliPortRun::ImageSummary(const Job& job, DWORD nSent) {
    if (!m_bSummaries)
        return;
    const CCliImage& image = *job.pImage;
    const std::string strFile =
        image.strSource + " (" + CImageFile::FormatName(image.eFormat) +
        (image.nSize != 0 ? ", " + RecordHex(0, 4) + "–" + RecordHex(image.nSize - 1, 4) : "") +
        ")" + (m_serial ? " mit der Seriennummer " + std::to_string(*m_serial) : "");
    std::string strLine =
        std::string(job.kind.pszName) + ": " + std::to_string(nSent) + " Bytes gesendet: " +
        (image.nSize != 0
             ? "der Befehl und " + std::to_string(image.nSize) + " Bytes aus " + strFile + "."
             : "der Befehl allein, " + strFile + " ist leer.");
    if (job.kind.bFoundOnDevice)
        strLine += " Das Ergebnis zeigt nur das Programmiergerät.";
    CConsole::Get().WriteResult(strLine);
}

void CCliPortRun::Summary(const Job& job, const std::string& strOutcome) {
    if (m_bSummaries)
        CConsole::Get().WriteResult(std::string(job.kind.pszName) + ": " + strOutcome);
}

// The stopped job has ended on its own failure path (image file and pacing event
// closed), the link has closed the port: it is free again. The run says why it stopped.
int CCliPortRun::FinishStopped() {
    CConsole& console = CConsole::Get();
    console.EndJob(); // the stopped job's last line shows where it stood
    if (m_nRunning < CLI_JOBS) {
        const DWORD nSent = console.BytesSent();
        m_nBytesSent += nSent;
        m_jobBytes[m_nRunning] = nSent;
        m_outcomes[m_nRunning] = Outcome::Stopped;
        if (m_pEvents)
            m_pEvents->JobEnd(m_port.strName, kCliJobs[m_nRunning].pszOption, "stopped", nSent);
        // Stopped in the pause after its last byte: the job's bytes went out whole.
        m_bStoppedInPause = m_bRunningSent && nSent == m_nRunningLineBytes;
        if (m_bSummaries)
            console.WriteResult(std::string(kCliJobs[m_nRunning].pszName) + ": " +
                                (m_bStoppedInPause
                                     ? std::to_string(nSent) +
                                           " Bytes gesendet, abgebrochen in der Pause danach "
                                           "(sie lief noch zu Ende)."
                                     : std::string("abgebrochen.")));
        m_nRunning = CLI_JOBS;
    }
    if (console.StopReason() == StopCause::Unanswered)
        return StatusCode(CliStatus::Unanswered);
    return SIGNAL_STATUS_BASE + console.StopSignal();
}
