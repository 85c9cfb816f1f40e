#include "cli/CCliRun.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <thread>

#include "cli/CCliTable.h"
#include "cli/CliStatus.h"
#include "kernel/ConsoleApi.h"

namespace {

void Message(const std::string& strText) {
    std::cerr << "korvanto-cli: " + strText + "\n" << std::flush;
}

constexpr const char* NOTHING_SENT = "\nNichts wurde geöffnet oder gesendet.";

// "0:35"
std::string MinutesAndSeconds(double dSeconds) {
    const long nSeconds = static_cast<long>(dSeconds + 0.5);
    const std::string strSeconds = std::to_string(nSeconds % 60);
    return std::to_string(nSeconds / 60) + ":" + (strSeconds.size() < 2 ? "0" : "") + strSeconds;
}

const char* OutcomeText(CCliPortRun::Outcome eOutcome) {
    switch (eOutcome) {
    case CCliPortRun::Outcome::Sent:
        return "gesendet";
    case CCliPortRun::Outcome::Failed:
        return "Fehler";
    case CCliPortRun::Outcome::Stopped:
        return "abgebrochen";
    case CCliPortRun::Outcome::NotRun:
        break;
    }
    return "–";
}

// A port's status in the table: the number and what it means.
std::string StatusText(int nStatus) {
    const char* pszMeaning = SIGNAL_STATUS_TABLE;
    for (const CliStatusMeaning& meaning : kCliStatusMeanings) {
        if (StatusCode(meaning.eStatus) == nStatus)
            pszMeaning = meaning.pszTable;
    }
    return std::to_string(nStatus) + " " + pszMeaning;
}

} // namespace

CCliRun::CCliRun(const CCliOptions& options) : m_options(options) {}

CCliRun::~CCliRun() = default;

int CCliRun::Run() {
    if (!PrepareImages())
        return StatusCode(CliStatus::ImageRefused);
    CConsole& console = CConsole::Get();
    std::vector<std::string> names;
    for (const CCliPort& port : m_options.m_ports)
        names.push_back(port.strName);
    console.SetPorts(names);
    console.SetQuiet(m_options.m_bQuiet);
    console.SetAnswerYes(m_options.m_bYes);
    console.CatchSignals();
    // With several ports on a terminal the table says what each job did.
    const bool bSummaries = names.size() == 1 || !ConsoleIsTerminal(1);
    for (const CCliPort& port : m_options.m_ports)
        m_ports.push_back(std::make_unique<CCliPortRun>(m_options, port, m_images, bSummaries));
    const std::vector<int> statuses = RunPorts();
    if (m_ports.size() > 1 && !m_options.m_bQuiet)
        Table(statuses);
    if (console.StopSignal() != 0)
        return ReportStop(StopCause::Signal, console.StopSignal());
    const int nUnanswered = StatusCode(CliStatus::Unanswered);
    if (std::find(statuses.begin(), statuses.end(), nUnanswered) != statuses.end())
        ReportStop(StopCause::Unanswered, 0);
    return *std::max_element(statuses.begin(), statuses.end());
}

bool CCliRun::PrepareImages() {
    CImageReader reader(m_options.m_bForce);
    for (size_t n = 0; n < CLI_JOBS; ++n) {
        const std::string& strPath = m_options.m_jobs[n].strImage;
        if (strPath.empty())
            continue;
        if (!reader.Read(strPath)) {
            Message(reader.m_strReason + NOTHING_SENT);
            return false;
        }
        m_images[n].strSource = strPath;
        if (!PrepareImage(reader, m_images[n]))
            return false;
    }
    return true;
}

bool CCliRun::PrepareImage(const CImageReader& reader, CCliImage& image) {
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

// Each port on a thread that serves it; one port on this thread.
std::vector<int> CCliRun::RunPorts() {
    std::vector<int> statuses(m_ports.size(), 0);
    if (m_ports.size() == 1) {
        statuses[0] = m_ports[0]->Run();
        return statuses;
    }
    std::vector<std::thread> threads;
    for (size_t n = 0; n < m_ports.size(); ++n)
        threads.emplace_back([this, n, &statuses] {
            CConsole::ServePort(n);
            statuses[n] = m_ports[n]->Run();
        });
    for (std::thread& thread : threads)
        thread.join();
    return statuses;
}

// "Port  Löschen  Schreiben  Bytes  Zeit  Status", a row per port.
void CCliRun::Table(const std::vector<int>& statuses) const {
    CCliTable table;
    std::vector<size_t> jobs;
    std::vector<std::string> header = {"Port"};
    for (size_t n = 0; n < CLI_JOBS; ++n) {
        if (m_options.m_jobs[n].bRequested) {
            jobs.push_back(n);
            header.push_back(kCliJobs[n].pszName);
        }
    }
    for (const char* pszColumn : {"Bytes", "Zeit", "Status"})
        header.push_back(pszColumn);
    table.AddRow(header);
    table.AlignRight(jobs.size() + 1);
    table.AlignRight(jobs.size() + 2);
    for (size_t nPort = 0; nPort < m_ports.size(); ++nPort) {
        const CCliPortRun& port = *m_ports[nPort];
        std::vector<std::string> row = {port.Port().strName};
        for (const size_t n : jobs)
            row.push_back(OutcomeText(port.JobOutcome(n)));
        row.push_back(std::to_string(port.BytesSent()));
        row.push_back(MinutesAndSeconds(port.Seconds()));
        row.push_back(StatusText(statuses[nPort]));
        table.AddRow(row);
    }
    std::cout << "\n" + table.Text() << std::flush;
}

// Every stopped job has ended on its own failure path, every link has closed its port.
// A signal stops every port; an unanswered notice only its own.
int CCliRun::ReportStop(StopCause eCause, int nSignal) const {
    const bool bOne = m_ports.size() == 1;
    const std::string strFree = bOne ? "der Port ist wieder frei" : "die Ports sind wieder frei";
    if (eCause == StopCause::Unanswered) {
        Message("Der Hinweis vor dem Schreibschutz braucht eine Antwort: am Terminal Enter, in "
                "einem Skript --yes. Der Schreibschutz wurde nicht gesendet, " +
                strFree + ".");
        return StatusCode(CliStatus::Unanswered);
    }
    Message((nSignal == SIGINT ? std::string("abgebrochen mit Strg+C")
                               : "beendet durch Signal " + std::to_string(nSignal)) +
            (bOne ? ". Der laufende Auftrag wurde mittendrin beendet, die folgenden nicht mehr "
                    "ausgeführt; "
                  : ". Die laufenden Aufträge wurden mittendrin beendet, die folgenden nicht "
                    "mehr ausgeführt; ") +
            strFree + ".");
    return SIGNAL_STATUS_BASE + nSignal;
}
