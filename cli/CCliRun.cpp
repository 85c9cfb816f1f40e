#include "cli/CCliRun.h"

#include <csignal>
#include <iostream>

#include "cli/CRecordLine.h"
#include "cli/CliStatus.h"
#include "device/CDeviceLink.h"
#include "ui/CProgressCtrl.h"

namespace {

constexpr DWORD FRAME_BYTES = 3;
constexpr DWORD TRANSFERTEST_BYTES = FRAME_BYTES + 255;
constexpr DWORD BLANKTEST_BYTES = FRAME_BYTES + 2048;
// After data byte p (counted from 0) the frame and p + 1 bytes are on the line.
constexpr int AFTER_DATA_BYTE = FRAME_BYTES + 1;

// Thrown by the binding's stop handler where the port writes cannot be stopped
// (Windows): the run ends, and every object of the run ends with it, the link too,
// which closes the port.
struct CRunStopped {};

int Status(CliStatus eStatus) {
    return static_cast<int>(eStatus);
}

void Message(const std::string& strText) {
    std::cerr << "korvanto-cli: " + strText + "\n" << std::flush;
}

constexpr const char* NOTHING_SENT = "\nNichts wurde geöffnet oder gesendet.";

} // namespace

// One step of the fixed order.
struct CCliRun::Job {
    bool bRequested;
    CConsoleJob plan;
    BOOL (*pfnRun)(CDeviceLink& link, CProgressCtrl* pProgress, const CString& strImage);
    const Image* pImage; // write and verify: the image, named in the summary
    const char* pszDone; // write and verify: the job as the summary names it (the panel's box)
    bool bFoundOnDevice; // blank test and verify: what they found, the device shows
};

CCliRun::CCliRun(const CCliOptions& options) : m_options(options) {}

int CCliRun::Run() {
    if (!PrepareImages())
        return Status(CliStatus::ImageRefused);
    CConsole& console = CConsole::Get();
    console.SetQuiet(m_options.m_bQuiet);
    console.SetAnswerYes(m_options.m_bYes);
    console.SetStopHandler([](ConsoleStop, int) { throw CRunStopped{}; });
    console.CatchSignals();
    try {
        return RunJobs();
    } catch (const CRunStopped&) {
        return Stopped(console.StopReason(), console.StopSignal());
    }
}

bool CCliRun::PrepareImages() {
    CImageReader reader(m_options.m_bForce);
    for (const auto& [pstrPath, pImage] :
         {std::make_pair(&m_options.m_strWriteImage, &m_write),
          std::make_pair(&m_options.m_strVerifyImage, &m_verify)}) {
        if (pstrPath->empty())
            continue;
        if (!reader.Read(*pstrPath)) {
            Message(reader.m_strReason + NOTHING_SENT);
            return false;
        }
        pImage->strSource = *pstrPath;
        if (!PrepareImage(reader, *pImage))
            return false;
    }
    return true;
}

bool CCliRun::PrepareImage(const CImageReader& reader, Image& image) {
    image.eFormat = reader.m_eFormat;
    image.nSize = reader.m_nSize;
    image.strSend = image.strSource;
    if (reader.m_eFormat == CImageReader::Format::Raw)
        return true;
    if (!image.converted.Create(reader.m_image.data(), reader.m_nSize)) {
        Message("„" + image.strSource + "“: das gelesene Abbild lässt sich nicht ablegen: " +
                CliSystemText(GetLastError()) + NOTHING_SENT);
        return false;
    }
    image.strSend = image.converted.Path();
    return true;
}

int CCliRun::RunJobs() {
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
             nullptr,
             false},
            {m_options.m_bErase,
             {"Löschen", FRAME_BYTES, TRUE, 0},
             [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.Erase(p); },
             nullptr,
             nullptr,
             false},
            {m_options.m_bBlank,
             {"Leer-Test", BLANKTEST_BYTES, FALSE, AFTER_DATA_BYTE},
             [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.BlankTest(p); },
             nullptr,
             nullptr,
             true},
            {!m_options.m_strWriteImage.empty(),
             {"Schreiben", FRAME_BYTES + m_write.nSize, FALSE, AFTER_DATA_BYTE},
             [](CDeviceLink& l, CProgressCtrl* p, const CString& s) { return l.Write(p, s); },
             &m_write,
             "schreiben",
             false},
            {!m_options.m_strVerifyImage.empty(),
             {"Vergleichen", FRAME_BYTES + m_verify.nSize, FALSE, AFTER_DATA_BYTE},
             [](CDeviceLink& l, CProgressCtrl* p, const CString& s) { return l.Verify(p, s); },
             &m_verify,
             "vergleichen",
             true},
            {m_options.m_bLock,
             {"Schreibschutz", FRAME_BYTES, TRUE, 0},
             [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.WriteLockBits(p); },
             nullptr,
             nullptr,
             false},
        };
        for (const Job& job : jobs) {
            if (console.Stopped())
                break;
            if (job.bRequested && !RunJob(link, progress, job))
                bFailed = true;
        }
    }
    // The stopped job has ended on its failed write, the link has closed the port.
    if (console.Stopped())
        return Stopped(console.StopReason(), console.StopSignal());
    // Closing the port reports its own failure.
    if (bFailed || console.ErrorReports() != nReportsBefore)
        return Status(CliStatus::JobFailed);
    return Status(CliStatus::Ok);
}

bool CCliRun::RunJob(CDeviceLink& link, CProgressCtrl& progress, const Job& job) {
    CConsole& console = CConsole::Get();
    m_strRunning = job.plan.pszName;
    console.BeginJob(job.plan);
    const CString strImage(job.pImage ? job.pImage->strSend.c_str() : "");
    const BOOL bOk = job.pfnRun(link, &progress, strImage);
    if (console.Stopped())
        return false; // its line and its summary follow the stop's
    console.EndJob();
    m_strRunning.clear();
    if (!bOk) {
        Summary(job, "fehlgeschlagen (Meldung oben).");
        return false;
    }
    if (job.pImage) {
        ImageSummary(job);
        return true;
    }
    std::string strSent = std::to_string(console.BytesSent()) + " Bytes gesendet.";
    // The link reads nothing back.
    if (job.bFoundOnDevice)
        strSent += " Das Ergebnis zeigt nur das Programmiergerät.";
    Summary(job, strSent);
    return true;
}

// "schreiben: 67 Bytes aus blink.ihx (Intel HEX, 0x0000–0x0042) gesendet.": the image's
// bytes, where they came from, what the file was and the addresses they went to.
void CCliRun::ImageSummary(const Job& job) {
    if (m_options.m_bQuiet)
        return;
    const Image& image = *job.pImage;
    std::string strLine = std::string(job.pszDone) + ": " + std::to_string(image.nSize) +
                          " Bytes aus " + image.strSource + " (" +
                          CImageReader::FormatName(image.eFormat);
    if (image.nSize != 0)
        strLine += ", " + RecordHex(0, 4) + "–" + RecordHex(image.nSize - 1, 4);
    strLine += ") gesendet.";
    if (job.bFoundOnDevice)
        strLine += " Das Ergebnis zeigt nur das Programmiergerät.";
    std::cout << strLine + "\n" << std::flush;
}

void CCliRun::Summary(const Job& job, const std::string& strOutcome) {
    if (!m_options.m_bQuiet)
        std::cout << std::string(job.plan.pszName) + ": " + strOutcome + "\n" << std::flush;
}

// The stopped job has ended on its own failure path (image file and pacing event
// closed), the link has closed the port: it is free again.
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
