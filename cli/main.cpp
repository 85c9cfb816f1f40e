// korvanto-cli: the six device jobs from a terminal, for scripts and for machines
// without a display.
#include <clocale>
#include <iostream>
#include <memory>

#include "cli/CCliOptions.h"
#include "cli/CCliEvents.h"
#include "cli/CCliRun.h"
#include "cli/CliStation.h"
#include "cli/CliStatus.h"
#include "cli/CliTexts.h"
#include "kernel/ConsoleApi.h"

namespace {

int UsageError(const std::string& strError) {
    std::cerr << "korvanto-cli: " + strError + "\nkorvanto-cli --help zeigt die Optionen.\n";
    return StatusCode(CliStatus::Usage);
}

} // namespace

int main(int argc, char** argv) {
    // The system's error texts in the user's language.
    std::setlocale(LC_ALL, "");
    // Umlauts readable on any console; UTF-8 in files and pipes.
    ConsoleSetUpOutput();
    CCliOptions options;
    if (!options.Parse(argc, argv))
        return UsageError(options.m_strError);
    if (options.m_bHelp) {
        std::cout << CliHelpText();
        return StatusCode(CliStatus::Ok);
    }
    if (options.m_bVersion) {
        std::cout << CliVersionText();
        return StatusCode(CliStatus::Ok);
    }
    if (options.m_eRecords != CCliOptions::Records::None) {
        const std::string strStore =
            options.m_strStation.empty() ? DefaultStationFile() : options.m_strStation;
        if (strStore.empty())
            return UsageError("kein Ordner für die Daten des Benutzers bekannt: --station DATEI "
                              "nennt die Datei der Station");
        return PrintRecords(strStore, options.m_eRecords == CCliOptions::Records::Csv,
                            options.m_strSince);
    }
    if (!options.AnyJob())
        return UsageError("keine Aktion angegeben: " + CliJobOptions());
    // With --json standard output holds the events alone, from here to the end.
    std::unique_ptr<CCliEvents> pEvents;
    if (options.m_bJson)
        pEvents = std::make_unique<CCliEvents>();
    return CCliRun(options, pEvents.get()).Run();
}
