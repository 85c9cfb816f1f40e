/*
 * Runs a korvanto-cli session from parsed options. Run reads and checks every named image once and
 * opens the station when the options ask for one. It then repeats cycles of one chip per port
 * until --repeat is off, a stop signal has come, the station has failed or the user ends at the
 * prompt. Each cycle takes numbers and records from the station, builds each port's numbered
 * images, and runs a CCliPortRun per port, on its own thread when there are several. Afterwards it
 * shows the ports' table, stores each chip's record and adds rows to the session's table. Messages
 * and prompts go to standard error, tables go to std::cout, and, when given, CCliEvents gets the
 * session, chip and end events.
 */
#include "cli/CCliRun.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <thread>

#include "cli/CCliEvents.h"
#include "cli/CCliStation.h"
#include "cli/CCliTable.h"
#include "image/CRecordLine.h"
#include "cli/CliStatus.h"
#include "cli/CliTexts.h"
#include "kernel/ConsoleApi.h"

namespace {

void Message(const std::string& strText) {
    // The whole line is built first and then written with one insertion and a flush, so it shows
    // before any prompt that follows.
    std::cerr << "korvanto-cli: " + strText + "\n" << std::flush;
}

// This is added to every failure that comes before any port has been opened.
constexpr const char* NOTHING_SENT = "\nNichts wurde geöffnet oder gesendet.";
constexpr const char* PROMPT = "Nächsten Chip einsetzen und Eingabe drücken (q: Ende)";

// "0:35"
std::string MinutesAndSeconds(double dSeconds) {
    // The value is rounded to the nearest second, and only the seconds are padded. 34.6 s becomes
    // 35 and "0:35", and 125 s becomes "2:05".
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
    // A job that did not run (NotRun) is shown as a dash.
    return "–";
}

// The serial number of a port's chip, "–" for none.
std::string SerialText(const CCliStation* pStation, size_t nPort) {
    if (!pStation || !pStation->Chip(nPort).serial)
        return "–";
    // value_or(0) only satisfies the call, because an unset number already returned "–" above.
    return std::to_string(pStation->Chip(nPort).serial.value_or(0));
}

// A port's status in the table: the number and what it means.
std::string StatusText(int nStatus) {
    // SIGNAL_STATUS_TABLE is kept for any status that no entry matches, such as SIGNAL_STATUS_BASE
    // plus a signal's number. If several entries match, the last one wins.
    const char* pszMeaning = SIGNAL_STATUS_TABLE;
    for (const CliStatusMeaning& meaning : kCliStatusMeanings) {
        if (StatusCode(meaning.eStatus) == nStatus)
            pszMeaning = meaning.pszTable;
    }
    return std::to_string(nStatus) + " " + pszMeaning;
}

} // namespace

CCliRun::CCliRun(const CCliOptions& options, CCliEvents* pEvents)
    : m_options(options), m_pEvents(pEvents) {}

CCliRun::~CCliRun() = default;

int CCliRun::Run() {
    // A refused image or station returns before StartSession, so no events are sent and the
    // console's signals are not caught.
    if (!PrepareImages())
        return StatusCode(CliStatus::ImageRefused);
    if (m_options.StationRun() && !OpenStation())
        return StatusCode(CliStatus::Station);
    StartSession();
    int nStatus = StatusCode(CliStatus::Ok);
    std::string strBoard;
    // NextChip is only called with --repeat, because the test short-circuits. The first cycle's
    // board is empty.
    for (;;) {
        // The session's status is the highest status of any cycle.
        nStatus = std::max(nStatus, RunCycle(strBoard));
        if (m_bStationFailed || CConsole::Get().StopSignal() != 0 || !m_options.m_bRepeat ||
            !NextChip(strBoard))
            break;
    }
    return EndSession(nStatus);
}

void CCliRun::StartSession() {
    CConsole& console = CConsole::Get();
    console.SetQuiet(m_options.m_bQuiet);
    console.SetAnswerYes(m_options.m_bYes);
    console.CatchSignals();
    if (!m_pEvents)
        return;
    std::vector<std::string> ports, jobs;
    for (const CCliPort& port : m_options.m_ports)
        ports.push_back(port.strName);
    for (size_t n = 0; n < CLI_JOBS; ++n) {
        if (m_options.m_jobs[n].bRequested)
            jobs.push_back(kCliJobs[n].pszOption);
    }
    // This is "" without --serial, "list" with --serial-list, and "counter" otherwise.
    const std::string strNumbers = !m_options.m_bSerial                ? ""
                                   : m_options.m_strSerialList.empty() ? "counter"
                                                                       : "list";
    // Without a station, its name and store file are sent as empty texts.
    m_pEvents->SessionStart(m_pStation ? m_pStation->Name() : "",
                            m_pStation ? m_pStation->StoreFile() : "", ports, jobs,
                            m_options.m_strSerial, strNumbers, m_options.m_bRepeat);
}

// One chip on every port: numbers and records first, then the ports at once.
int CCliRun::RunCycle(const std::string& strBoard) {
    CConsole& console = CConsole::Get();
    if (m_pStation && !BeginCycle(strBoard)) {
        // This makes Run's loop end after this cycle.
        m_bStationFailed = true;
        return StatusCode(CliStatus::Station);
    }
    // NumberImages can only fail with a station and --serial, so m_pStation is set in this loop.
    // Each chip is finished as FAILED, with no jobs and 0 ms.
    if (!NumberImages()) {
        // The chips were not sent: their numbers go back.
        for (size_t n = 0; n < m_options.m_ports.size(); ++n)
            m_pStation->FinishChip(n, {}, CChipRecord::FAILED, 0);
        return StatusCode(CliStatus::ImageRefused);
    }
    StartPorts();
    const std::vector<int> statuses = RunPorts();
    // With a single port, its summaries stand in for the table.
    if (m_ports.size() > 1 && !m_options.m_bQuiet)
        Table(statuses);
    if (m_pStation && !FinishChips(statuses))
        m_bStationFailed = true;
    if (m_options.m_bRepeat)
        AddChipRows(statuses, strBoard);
    // A signal returns its own status at once, while an unanswered notice is reported and the
    // cycle goes on to the highest port status.
    if (console.StopSignal() != 0)
        return ReportStop(StopCause::Signal, console.StopSignal());
    const int nUnanswered = StatusCode(CliStatus::Unanswered);
    if (std::find(statuses.begin(), statuses.end(), nUnanswered) != statuses.end())
        ReportStop(StopCause::Unanswered, 0);
    // This needs at least one port, which Parse always leaves.
    const int nStatus = *std::max_element(statuses.begin(), statuses.end());
    // A store that failed raises the result to at least the station status.
    return m_bStationFailed ? std::max(nStatus, StatusCode(CliStatus::Station)) : nStatus;
}

// Each port's run, its lines named by its port and its chip's number.
void CCliRun::StartPorts() {
    std::vector<std::string> names;
    for (size_t n = 0; n < m_options.m_ports.size(); ++n) {
        const std::string strSerial = SerialText(m_pStation.get(), n);
        // A port with a number is named with it, for example "COM3 Nr. 1001".
        names.push_back(m_options.m_ports[n].strName +
                        (strSerial != "–" ? " Nr. " + strSerial : ""));
    }
    // The second argument says whether this cycle's images are numbered.
    CConsole::Get().SetPorts(names, !m_numbered.empty());
    // With several ports on a terminal the table says what each job did.
    const bool bSummaries = names.size() == 1 || !ConsoleIsTerminal(1);
    m_ports.clear();
    for (size_t n = 0; n < m_options.m_ports.size(); ++n) {
        // Each run keeps references to these images and to its CCliPort. m_numbered keeps them
        // until the next cycle's NumberImages clears it.
        const CCliPortRun::Images& images = m_numbered.empty() ? m_images : *m_numbered[n];
        m_ports.push_back(std::make_unique<CCliPortRun>(
            m_options, m_options.m_ports[n], images, bSummaries, m_pEvents,
            m_pStation ? m_pStation->Chip(n).serial : std::nullopt));
    }
}

// The cycle's numbers and records. While the store's server does not answer no number is
// taken: with --repeat the station asks whether to try again.
bool CCliRun::BeginCycle(const std::string& strBoard) {
    // Every failure is reported. A retry is offered only while the server is away, with --repeat,
    // and when the user asks for it.
    while (!m_pStation->BeginCycle(m_options.m_ports, strBoard)) {
        Message(m_pStation->Error() + NOTHING_SENT);
        if (!m_pStation->Away() || !m_options.m_bRepeat || !AskAgain())
            return false;
    }
    return true;
}

// Enter tries again; q, the end of input or Ctrl+C end the session.
bool CCliRun::AskAgain() const {
    std::cerr << "Keine neue Nummer, solange der Server nicht antwortet. Eingabe: erneut "
                 "versuchen (q: Ende) "
              << std::flush;
    std::string strLine;
    // A false result from ConsoleReadLine, such as at the end of input, ends the session, and so
    // does a stop signal.
    if (!ConsoleReadLine(&strLine) || CConsole::Get().StopSignal() != 0) {
        std::cerr << "\n" << std::flush;
        return false;
    }
    // An empty or blank line tries again. Only the first non-blank character is looked at, so "
    // quit" ends the session too.
    const size_t nFirst = strLine.find_first_not_of(" \t");
    return nFirst == std::string::npos || (strLine[nFirst] != 'q' && strLine[nFirst] != 'Q');
}

bool CCliRun::OpenStation() {
    m_pStation = std::make_unique<CCliStation>(m_options);
    const size_t nWrite = FindCliJob("write");
    // The station gets the --write image, otherwise the --verify image; with neither, SetImage is
    // not called.
    const CCliImage& image =
        m_images[nWrite].strSource.empty() ? m_images[FindCliJob("verify")] : m_images[nWrite];
    if (!image.strSource.empty())
        m_pStation->SetImage(image.strSource, image.bytes);
    if (m_pStation->Open())
        return true;
    Message(m_pStation->Error() + NOTHING_SENT);
    return false;
}

// Each port's images with its chip's number in place, held for the jobs.
bool CCliRun::NumberImages() {
    // The vector is cleared every cycle. Without a station or --serial it stays empty, and
    // StartPorts uses the shared m_images.
    m_numbered.clear();
    if (!m_pStation || !m_options.m_bSerial)
        return true;
    for (size_t nPort = 0; nPort < m_options.m_ports.size(); ++nPort) {
        m_numbered.push_back(std::make_unique<CCliPortRun::Images>());
        for (size_t n = 0; n < CLI_JOBS; ++n) {
            const CCliImage& image = m_images[n];
            // Only jobs with an image get a numbered copy; the other entries stay default-built.
            if (!image.strSource.empty() && !NumberImage(image, nPort, (*m_numbered.back())[n]))
                return false;
        }
    }
    return true;
}

bool CCliRun::NumberImage(const CCliImage& image, size_t nPort, CCliImage& numbered) {
    numbered.strSource = image.strSource;
    numbered.eFormat = image.eFormat;
    // nSize follows the numbered bytes, not the original image's size.
    numbered.bytes = m_pStation->Numbered(image.bytes, nPort);
    numbered.nSize = static_cast<DWORD>(numbered.bytes.size());
    if (!numbered.held.Create(numbered.bytes.data(), numbered.nSize)) {
        Message("„" + image.strSource +
                "“: das Abbild mit der Seriennummer lässt sich nicht "
                "ablegen: " +
                CliSystemText(GetLastError()) + NOTHING_SENT);
        return false;
    }
    return true;
}

// Each port's chip gets its record; a store that fails stops the station.
bool CCliRun::FinishChips(const std::vector<int>& statuses) {
    bool bKept = true;
    for (size_t n = 0; n < m_ports.size(); ++n) {
        const CCliPortRun& port = *m_ports[n];
        const char* pszStatus = CCliPortRun::ChipStatus(statuses[n]);
        // Every port counts as one chip each cycle. Any status other than SENT, a stop included,
        // adds to m_nFailed.
        ++m_nChips;
        (pszStatus == std::string(CChipRecord::SENT) ? m_nSent : m_nFailed)++;
        if (!m_pStation->FinishChip(n, port.ChipJobs(), pszStatus,
                                    static_cast<int64_t>(port.Seconds() * 1000 + 0.5))) {
            Message(m_pStation->Error());
            bKept = false;
        } else if (m_pEvents) {
            m_pEvents->Chip(m_pStation->Chip(n));
        }
    }
    const std::string strWaiting = m_pStation->WaitingText();
    if (!strWaiting.empty())
        Message(strWaiting);
    return bKept;
}

// The counts so far, then the prompt; the line typed or scanned is the next chip's board.
bool CCliRun::NextChip(std::string& strBoard) {
    // The counts add up over the whole session, not just the last cycle.
    std::string strCounts = "Bisher " + std::to_string(m_nChips) +
                            " Chips: " + std::to_string(m_nSent) + " gesendet, " +
                            std::to_string(m_nFailed) + " Fehler";
    if (m_options.m_bSerial) {
        const std::optional<uint64_t> next = m_pStation->NextNumber();
        strCounts += next ? "; nächste Nummer " + std::to_string(*next)
                     : m_pStation->Away()
                         ? "; keine neue Nummer, solange der Server nicht antwortet"
                         : "; keine Nummer frei";
    }
    std::cerr << "\n" + strCounts + ".\n" + PROMPT + " " << std::flush;
    std::string strLine;
    if (!ConsoleReadLine(&strLine)) {
        std::cerr << "\n" << std::flush;
        return false;
    }
    const size_t nFirst = strLine.find_first_not_of(" \t");
    // The board is trimmed of spaces and tabs at both ends, so "  B-17 \t" becomes "B-17". A blank
    // line gives an empty board, shown as "–".
    strBoard = nFirst == std::string::npos
                   ? std::string()
                   : strLine.substr(nFirst, strLine.find_last_not_of(" \t") + 1 - nFirst);
    // Only exactly "q" or "Q" ends here, unlike AskAgain, so "quit" becomes a board named "quit".
    return strBoard != "q" && strBoard != "Q";
}

// The session's table: each chip with its port, number and board.
void CCliRun::AddChipRows(const std::vector<int>& statuses, const std::string& strBoard) {
    // The header is built once, on the first cycle. The requested jobs come from the options and
    // are the same for every cycle.
    if (m_chips.Text().empty()) {
        std::vector<std::string> header = {"Port", "Nummer", "Platine"};
        for (size_t n = 0; n < CLI_JOBS; ++n) {
            if (m_options.m_jobs[n].bRequested)
                header.push_back(kCliJobs[n].pszName);
        }
        for (const char* pszColumn : {"Bytes", "Zeit", "Status"})
            header.push_back(pszColumn);
        m_chips.AddRow(header);
        // The columns aligned right are Nummer (1), Bytes (size - 3) and Zeit (size - 2); Status
        // stays left.
        m_chips.AlignRight(1);
        m_chips.AlignRight(header.size() - 3);
        m_chips.AlignRight(header.size() - 2);
    }
    for (size_t nPort = 0; nPort < m_ports.size(); ++nPort) {
        const CCliPortRun& port = *m_ports[nPort];
        std::vector<std::string> row = {port.Port().strName, SerialText(m_pStation.get(), nPort),
                                        strBoard.empty() ? "–" : strBoard};
        for (size_t n = 0; n < CLI_JOBS; ++n) {
            if (m_options.m_jobs[n].bRequested)
                row.push_back(OutcomeText(port.JobOutcome(n)));
        }
        row.push_back(std::to_string(port.BytesSent()));
        row.push_back(MinutesAndSeconds(port.Seconds()));
        row.push_back(StatusText(statuses[nPort]));
        m_chips.AddRow(row);
    }
}

int CCliRun::EndSession(int nStatus) {
    // The table is printed only with --repeat, without --quiet, and when at least one row was
    // added.
    if (m_options.m_bRepeat && !m_options.m_bQuiet && !m_chips.Text().empty())
        std::cout << "\nAlle Chips dieser Sitzung:\n" + m_chips.Text() << std::flush;
    if (m_pEvents)
        m_pEvents->SessionEnd(m_nChips, m_nSent, m_nFailed, nStatus);
    return nStatus;
}

bool CCliRun::PrepareImages() {
    CImageReader reader(m_options.m_bForce);
    for (size_t n = 0; n < CLI_JOBS; ++n) {
        const std::string& strPath = m_options.m_jobs[n].strImage;
        // A job without an image keeps an empty strSource, which the later code reads as no image.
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
    image.bytes = reader.m_image;
    // The serial check comes before the file is created, so a refused image is never held.
    if (!CheckSerialPlace(image))
        return false;
    // The held file is the copy the jobs read. It is created once here from the checked bytes.
    if (!image.held.Create(image.bytes.data(), image.nSize)) {
        Message("„" + image.strSource + "“: das gelesene Abbild lässt sich nicht ablegen: " +
                CliSystemText(GetLastError()) + NOTHING_SENT);
        return false;
    }
    return true;
}

// The number must not overwrite the program: the image holds only erased bytes there.
bool CCliRun::CheckSerialPlace(const CCliImage& image) const {
    const CSerialField& field = m_options.m_serial;
    // This holds for each image read, for --verify as well as --write.
    if (!m_options.m_bSerial || m_options.m_bForce || !field.Occupied(image.bytes))
        return true;
    Message("„" + image.strSource + "“ hält an " + RecordHex(field.Address(), 4) + "–" +
            RecordHex(field.End() - 1, 4) +
            ", wo die Seriennummer hinkommt, andere Bytes als 0xFF: die Nummer überschriebe "
            "das Programm. Mit --force wird sie trotzdem eingesetzt." +
            NOTHING_SENT);
    return false;
}

// Each port on a thread that serves it; one port on this thread.
std::vector<int> CCliRun::RunPorts() {
    std::vector<int> statuses(m_ports.size(), 0);
    // A single port runs on the calling thread, without ServePort.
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
    const bool bSerial = m_pStation && m_options.m_bSerial;
    if (bSerial)
        header.push_back("Nummer");
    // The first job column is 1, or 2 when Nummer is shown.
    const size_t nFirstJob = header.size();
    for (size_t n = 0; n < CLI_JOBS; ++n) {
        if (m_options.m_jobs[n].bRequested) {
            jobs.push_back(n);
            header.push_back(kCliJobs[n].pszName);
        }
    }
    for (const char* pszColumn : {"Bytes", "Zeit", "Status"})
        header.push_back(pszColumn);
    table.AddRow(header);
    if (bSerial)
        table.AlignRight(1);
    // Bytes and Zeit are aligned right. With Nummer and two jobs the columns are Port, Nummer, two
    // jobs, Bytes at 4 and Zeit at 5.
    table.AlignRight(jobs.size() + nFirstJob);
    table.AlignRight(jobs.size() + nFirstJob + 1);
    for (size_t nPort = 0; nPort < m_ports.size(); ++nPort) {
        const CCliPortRun& port = *m_ports[nPort];
        std::vector<std::string> row = {port.Port().strName};
        if (bSerial)
            row.push_back(SerialText(m_pStation.get(), nPort));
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
    // The pause case is told apart only for a single port. With several ports every running job is
    // described as ended midway.
    const char* pszRunning =
        !bOne ? ". Die laufenden Aufträge wurden mittendrin beendet, die folgenden nicht mehr "
                "ausgeführt; "
        : m_ports[0]->StoppedInPause()
            ? ". Der laufende Auftrag hatte alle seine Bytes gesendet und wurde in der Pause "
              "danach abgebrochen, die noch zu Ende lief; die folgenden wurden nicht mehr "
              "ausgeführt; "
            : ". Der laufende Auftrag wurde mittendrin beendet, die folgenden nicht mehr "
              "ausgeführt; ";
    // SIGINT is named as Ctrl+C and any other signal by its number. The status is
    // SIGNAL_STATUS_BASE plus that number.
    Message((nSignal == SIGINT ? std::string("abgebrochen mit Strg+C")
                               : "beendet durch Signal " + std::to_string(nSignal)) +
            pszRunning + strFree + ".");
    return SIGNAL_STATUS_BASE + nSignal;
}
