// The exit status of korvanto-cli, as --help, the manual page and the README list it.
#pragma once

enum class CliStatus : int {
    Ok = 0,           // every requested job returned TRUE
    JobFailed = 1,    // a job (or closing the port) reported a failure; the later jobs ran
    Usage = 2,        // a usage error: nothing was opened or sent
    Port = 3,         // the port could not be opened or set up
    ImageRefused = 4, // an image was refused before anything was opened
    Unanswered = 5,   // the lock-bits notice could not be answered
    Station = 6,      // the station's store or its numbers stopped the run before a chip
};

// What each status means, in the help and in the table at the end of a run over several
// ports; pszTable is empty for a status no port ends with (nothing was opened). A '\n'
// continues the help's words on the next line.
struct CliStatusMeaning {
    CliStatus eStatus;
    const char* pszHelp;
    const char* pszTable;
};

inline constexpr CliStatusMeaning kCliStatusMeanings[] = {
    {CliStatus::Ok, "jede verlangte Aktion wurde ausgeführt und gesendet", "ok"},
    {CliStatus::JobFailed, "eine Aktion meldete einen Fehler; die folgenden liefen trotzdem",
     "Fehler"},
    {CliStatus::Usage, "Aufruf falsch; nichts wurde geöffnet oder gesendet", ""},
    {CliStatus::Port, "der Port ließ sich nicht öffnen oder einstellen", "Port nicht geöffnet"},
    {CliStatus::ImageRefused, "ein Abbild wurde abgelehnt; nichts wurde geöffnet oder gesendet",
     ""},
    {CliStatus::Unanswered,
     "der Hinweis vor dem Schreibschutz ließ sich nicht beantworten\n"
     "(kein Terminal und kein --yes); der Schreibschutz wurde nicht gesendet",
     "Hinweis unbeantwortet"},
    {CliStatus::Station,
     "die Station (ihre Datei, ihre Nummern) hielt vor dem nächsten Chip an;\n"
     "der Chip davor ist protokolliert oder in der Meldung genannt",
     "Station angehalten"},
};

// The status as the process returns it.
constexpr int StatusCode(CliStatus eStatus) {
    return static_cast<int>(eStatus);
}

// Ctrl+C and the system's requests to end give 128 + the signal's number, as a shell
// reports a program that such a signal ended.
constexpr int SIGNAL_STATUS_BASE = 128;
// The table's word for a port that a signal stopped.
constexpr const char* SIGNAL_STATUS_TABLE = "abgebrochen";
