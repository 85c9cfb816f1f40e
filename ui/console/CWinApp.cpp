// The application object on a terminal: there is no message loop to run.
#include "ui/CWinApp.h"

#include "ui/common/ProgramName.h"

int CWinApp::Run() {
    return ExitInstance();
}

// Unknown: a terminal program names itself in its own texts.
std::string UiProgramName() {
    return std::string();
}
