/*
 * Builds the help, version and option-list texts from the job and status tables, so new jobs or
 * statuses appear in the help without editing it. Port, station-file and example sections follow
 * SystemPortNaming, giving Windows or device-file forms. Option lines are aligned at HELP_COLUMN,
 * and '\n' in a table's words continues on an indented line.
 */
#include "cli/CliTexts.h"

#include <csignal>

#include "cli/CliJobs.h"
#include "cli/CliStatus.h"
#include "device/DeviceFacts.h"
#include "kernel/PortName.h"
#include "res/VersionInfo.h"

namespace {

// The column at which the help's words on an option begin.
constexpr size_t HELP_COLUMN = 21;

// strWords with each '\n' continued by a line indented to nIndent.
std::string Continued(const std::string& strWords, size_t nIndent) {
    std::string strText;
    for (char c : strWords)
        strText += c == '\n' ? "\n" + std::string(nIndent, ' ') : std::string(1, c);
    return strText + "\n";
}

// "      --write DATEI  Schreiben: ...": the option, then its words from HELP_COLUMN on.
std::string OptionHelp(const std::string& strOption, const std::string& strWords) {
    std::string strLine = "      " + strOption;
    // Pads to HELP_COLUMN, or one space if the option reaches it: "      --erase" is 13 characters
    // and gets 8 spaces, "      --write DATEI" is 19 and gets 2.
    strLine += std::string(strLine.size() < HELP_COLUMN ? HELP_COLUMN - strLine.size() : 1, ' ');
    return strLine + Continued(strWords, HELP_COLUMN);
}

// The job's option as the help and the messages give it: "--write DATEI".
std::string JobOption(const CliJob& job) {
    return std::string("--") + job.pszOption + (job.bImage ? " DATEI" : "");
}

std::string JobsHelp() {
    std::string strHelp = "Aktionen, immer in dieser Reihenfolge:\n";
    // Jobs appear in kCliJobs order, which the heading calls the order they always run in.
    for (const CliJob& job : kCliJobs)
        strHelp += OptionHelp(JobOption(job), job.pszHelp);
    return strHelp;
}

// "  0  jede verlangte Aktion ...", a status a line, its words continued below them.
std::string StatusHelp() {
    std::string strHelp = "Rückgabewert:\n";
    for (const CliStatusMeaning& meaning : kCliStatusMeanings)
        strHelp += "  " + std::to_string(StatusCode(meaning.eStatus)) + "  " +
                   Continued(meaning.pszHelp, 6);
    // The Ctrl+C line is added after the table: 128 + SIGINT, which is 130 where SIGINT is 2.
    return strHelp + "  " + std::to_string(SIGNAL_STATUS_BASE + SIGINT) +
           "  mit Strg+C abgebrochen; der Port ist wieder frei\n";
}

// Its 21 leading spaces match HELP_COLUMN, so the line continues the --port words.
constexpr const char* SEVERAL_PORTS =
    "                     mehrfach: alle Ports zugleich, jeder mit allen Aktionen\n";

// A port as the system names it: Windows users know their adapter's COM number, Linux
// users its device file.
std::string PortHelp() {
    if (SystemPortNaming() == PortNaming::Windows)
        return "  -p, --port PORT    COM1 bis COM" + std::to_string(MAX_COM_PORT) +
               " in beliebiger Schreibweise (COM7, com12)\n"
               "                     oder der Gerätepfad \\\\.\\COM7; ohne: COM2\n" +
               std::string(SEVERAL_PORTS);
    return "  -p, --port PORT    COM1 bis COM" + std::to_string(MAX_COM_PORT) +
           " (wie im Bedienfeld: KORVANTO_COMn nennt das\n"
           "                     Gerät, sonst /dev/ttyS<n-1>) oder ein Gerätepfad wie\n"
           "                     /dev/ttyUSB0; ohne: COM2\n" +
           std::string(SEVERAL_PORTS);
}

std::string StationFileHelp() {
    // Only text: the same locations that DefaultStationFile builds from the user data folder.
    if (SystemPortNaming() == PortNaming::Windows)
        return "%LOCALAPPDATA%\\Korvanto\\station.sqlite";
    return "~/.local/share/korvanto/station.sqlite";
}

std::string Examples() {
    if (SystemPortNaming() == PortNaming::Windows)
        return "\n"
               "Beispiele:\n"
               "  korvanto-cli -p COM7 --erase --write blink.bin --verify blink.bin\n"
               "  korvanto-cli --port \\\\.\\COM12 --test\n"
               "  korvanto-cli -p COM7 -p COM12 --erase --write blink.bin --verify blink.bin\n";
    return "\n"
           "Beispiele:\n"
           "  korvanto-cli -p /dev/ttyUSB0 --erase --write blink.bin --verify blink.bin\n"
           "  KORVANTO_COM7=/dev/ttyUSB0 korvanto-cli -p COM7 --test\n"
           "  korvanto-cli -p /dev/ttyUSB0 -p /dev/ttyUSB1 --erase --write blink.bin\n";
}

} // namespace

std::string CliHelpText() {
    // FLASH_SIZE is inserted from the constant, while the 65536 limit is written out as text.
    return "Aufruf: korvanto-cli [-p PORT]... AKTION... [--yes] [-q] [--force] [STATION]\n"
           "       korvanto-cli --records csv|jsonl [--since DATUM] [--station STATIONSDATEI]\n"
           "Steuert das Programmiergerät für den 89C2051 an einer seriellen Schnittstelle\n"
           "(1200 Baud, 8N1, nur in Richtung Gerät) ohne Bedienfeld.\n"
           "\n" +
           PortHelp() + JobsHelp() +
           "Weiter:\n"
           "      --yes          den Hinweis vor dem Schreibschutz ohne Rückfrage bestätigen\n"
           "  -q, --quiet        keine Fortschritts- und Ergebniszeilen, nur Meldungen\n"
           "      --force        auch ein leeres oder mehr als " +
           std::to_string(FLASH_SIZE) +
           " Bytes großes Abbild senden\n"
           "                     (höchstens 65536 Bytes)\n"
           "  -h, --help         diese Hilfe\n"
           "      --version      Version und Datum\n"
           "Station (Seriennummern, Protokoll jedes Chips, nächster Chip):\n"
           "      --serial ADRESSE:FORM  die eigene Nummer jedes Chips an ADRESSE ins Abbild\n"
           "                     von --write und --verify; FORM: u16le u16be u32le u32be\n"
           "                     (binär), bcd4 bcd8 (BCD), dec4 bis dec10 (ASCII-Ziffern)\n"
           "      --serial-start N  der Zähler der Station beginnt bei N (danach geht er\n"
           "                     weiter, wo er stand)\n"
           "      --serial-step K   der Zähler steigt um K (ohne: 1)\n"
           "      --serial-list LISTE  die Nummern aus der Datei LISTE, eine je Zeile, jede\n"
           "                     einmal\n"
           "      --station STATIONSDATEI  die Datei der Station (ohne: " +
           StationFileHelp() +
           ")\n"
           "                     oder ein PostgreSQL-Server mehrerer Stationen (Linux):\n"
           "                     postgresql://BENUTZER@RECHNER/DATENBANK, das Passwort in\n"
           "                     ~/.pgpass, nie auf der Befehlszeile\n"
           "      --station-name NAME  der Name der Station im Protokoll (ohne: der Rechner)\n"
           "      --repeat       nach jedem Durchgang auf den nächsten Chip warten; eine vor\n"
           "                     Eingabe getippte oder gescannte Zeile ist seine Platine\n"
           "      --json         ein JSON-Objekt je Ereignis auf stdout, alle Texte auf stderr\n"
           "      --records csv|jsonl  alle Protokolle der Station ausgeben\n"
           "      --since DATUM  nur die ab DATUM (UTC, 2026-05-04 oder 2026-05-04T09:12)\n"
           "\n"
           "Intel HEX und S-Records werden am Inhalt erkannt und Satz für Satz geprüft;\n"
           "gesendet wird das Abbild ab Adresse 0, Lücken mit 0xFF gefüllt. Eine\n"
           "fehlerhafte Datei wird mit ihrer Zeile abgelehnt, eine ELF-Datei mit dem Befehl\n"
           "zum Umwandeln. Jede andere Datei geht als rohe Bytes hinaus.\n"
           "\n" +
           StatusHelp() +
           "Mit mehreren Ports: 0, wenn an jedem Port jede Aktion ausgeführt wurde, sonst\n"
           "der höchste Wert eines Ports; die Tabelle am Ende nennt jeden Port.\n" +
           Examples();
}

std::string CliJobOptions() {
    std::string strList;
    for (size_t n = 0; n < CLI_JOBS; ++n)
        strList += (n == 0 ? "" : n + 1 < CLI_JOBS ? ", " : " oder ") + JobOption(kCliJobs[n]);
    return strList;
}

std::string CliVersionText() {
    const WORD* pVersion = GetVersionInfo().fixed.wFileVersion;
    std::string strVersion;
    // The four file-version words joined with dots, followed by the version block's FileVersion
    // string in parentheses.
    for (int i = 0; i < 4; ++i)
        strVersion += (i ? "." : "") + std::to_string(pVersion[i]);
    return "korvanto-cli " + strVersion + " (" + FindVersionString("FileVersion") + ")\n";
}

std::string Quoted(const std::string& str) {
    // German low-high quotation marks around str, used for file names in refusals.
    return "„" + str + "“";
}
