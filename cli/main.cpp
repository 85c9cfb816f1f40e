// korvanto-cli: the six device jobs from a terminal, for scripts and for machines
// without a display.
#include <clocale>
#include <iostream>

#include "cli/CCliOptions.h"
#include "cli/CCliRun.h"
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
    if (!options.AnyJob())
        return UsageError("keine Aktion angegeben: " + CliJobOptions());
    return CCliRun(options).Run();
}
