#include "cli/CliTexts.h"

#include "kernel/PortName.h"
#include "res/VersionInfo.h"

namespace {

constexpr const char* SEVERAL_PORTS =
    "                     mehrfach: alle Ports zugleich, jeder mit allen Aktionen\n";

// A port as the system names it: Windows users know their adapter's COM number, Linux
// users its device file.
std::string PortHelp() {
    if (SystemPortNaming() == PortNaming::Windows)
        return "  -p, --port PORT    COM1 bis COM256 in beliebiger Schreibweise (COM7, com12)\n"
               "                     oder der Gerätepfad \\\\.\\COM7; ohne: COM2\n" +
               std::string(SEVERAL_PORTS);
    return "  -p, --port PORT    COM1 bis COM256 (wie im Bedienfeld: KORVANTO_COMn nennt das\n"
           "                     Gerät, sonst /dev/ttyS<n-1>) oder ein Gerätepfad wie\n"
           "                     /dev/ttyUSB0; ohne: COM2\n" +
           std::string(SEVERAL_PORTS);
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
    return "Aufruf: korvanto-cli [-p PORT]... AKTION... [--yes] [-q] [--force]\n"
           "Steuert das Programmiergerät für den 89C2051 an einer seriellen Schnittstelle\n"
           "(1200 Baud, 8N1, nur in Richtung Gerät) ohne Bedienfeld.\n"
           "\n" +
           PortHelp() +
           "Aktionen, immer in dieser Reihenfolge:\n"
           "      --test         Übertragungstest\n"
           "      --erase        Löschen\n"
           "      --blank        Leer-Test\n"
           "      --write DATEI  Schreiben: DATEI ist ein rohes Abbild (.bin), Intel HEX\n"
           "                     (.hex, .ihx) oder S-Records (.s19, .s28, .s37, .srec)\n"
           "      --verify DATEI Vergleichen mit DATEI\n"
           "      --lock         Schreibschutz (Lock-Bits; braucht den Adaptersockel)\n"
           "Weiter:\n"
           "      --yes          den Hinweis vor dem Schreibschutz ohne Rückfrage bestätigen\n"
           "  -q, --quiet        keine Fortschritts- und Ergebniszeilen, nur Meldungen\n"
           "      --force        auch ein leeres oder mehr als 2048 Bytes großes Abbild senden\n"
           "                     (höchstens 65536 Bytes)\n"
           "  -h, --help         diese Hilfe\n"
           "      --version      Version und Datum\n"
           "\n"
           "Intel HEX und S-Records werden am Inhalt erkannt und Satz für Satz geprüft;\n"
           "gesendet wird das Abbild ab Adresse 0, Lücken mit 0xFF gefüllt. Eine\n"
           "fehlerhafte Datei wird mit ihrer Zeile abgelehnt, eine ELF-Datei mit dem Befehl\n"
           "zum Umwandeln. Jede andere Datei geht als rohe Bytes hinaus.\n"
           "\n"
           "Rückgabewert:\n"
           "  0  jede verlangte Aktion wurde ausgeführt und gesendet\n"
           "  1  eine Aktion meldete einen Fehler; die folgenden liefen trotzdem\n"
           "  2  Aufruf falsch; nichts wurde geöffnet oder gesendet\n"
           "  3  der Port ließ sich nicht öffnen oder einstellen\n"
           "  4  ein Abbild wurde abgelehnt; nichts wurde geöffnet oder gesendet\n"
           "  5  der Hinweis vor dem Schreibschutz ließ sich nicht beantworten\n"
           "      (kein Terminal und kein --yes); der Schreibschutz wurde nicht gesendet\n"
           "  130  mit Strg+C abgebrochen; der Port ist wieder frei\n"
           "Mit mehreren Ports: 0, wenn an jedem Port jede Aktion ausgeführt wurde, sonst\n"
           "der höchste Wert eines Ports; die Tabelle am Ende nennt jeden Port.\n" +
           Examples();
}

std::string CliVersionText() {
    const WORD* pVersion = GetVersionInfo().fixed.wFileVersion;
    std::string strVersion;
    for (int i = 0; i < 4; ++i)
        strVersion += (i ? "." : "") + std::to_string(pVersion[i]);
    return "korvanto-cli " + strVersion + " (" + FindVersionString("FileVersion") + ")\n";
}

std::string Quoted(const std::string& str) {
    return "„" + str + "“";
}
