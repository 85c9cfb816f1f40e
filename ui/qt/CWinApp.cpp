/*
 * Starts the program on Qt. AfxWinMain sets the locale, records the command line and stops without
 * a display. It then builds the QApplication from the program's name and preferred platform alone,
 * before the application object's init, loop and exit steps. Run enters Qt's loop and returns what
 * ExitInstance gives.
 */
#include "ui/CWinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <clocale>
#include <string>

#include "kernel/CommandLine.h"
#include "res/resource.h"
#include "ui/common/ProgramName.h"
#include "ui/qt/Startup.h"
#include "ui/qt/Translations.h"
#include "ui/qt/WaylandFrameGuard.h"

int CWinApp::Run() {
    // Quitting on the last closed window is switched off during start-up and turned on only here,
    // as the loop begins.
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::exec();
    return ExitInstance();
}

// Known once the Qt application exists.
std::string UiProgramName() {
    if (!QCoreApplication::instance())
        return std::string();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return LoadIconA(nullptr, nIDResource);
}

int AfxWinMain(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    KernelInitCommandLine(argc, argv);
    char szDefaultName[] = "korvanto";
    // Qt needs a program name even when argv is empty or its first entry is null.
    char* pszProgram = argc > 0 && argv[0] ? argv[0] : szDefaultName;
    if (!ui_internal::DisplayGiven(pszProgram))
        return 1;
    // The command line is the program's (GetCommandLineA): Qt gets the program's name and
    // the platform where the program chooses it, and takes its other settings from its
    // environment variables alone.
    char szPlatformOption[] = "-platform";
    std::string platforms = ui_internal::PreferredPlatform();
    char* qtArgv[] = {pszProgram, platforms.empty() ? nullptr : szPlatformOption, platforms.data(),
                      nullptr};
    // The "-platform" option and its value are passed only when a platform is preferred; otherwise
    // Qt sees the name alone.
    int nQtArgs = platforms.empty() ? 1 : 3;
    ui_internal::EndQuietlyWithoutDisplay(pszProgram);
    QApplication app(nQtArgs, qtArgv);
    ui_internal::PlatformStarted();
    ui_internal::WaylandFrameGuard::InstallOn(app);
    ui_internal::KeepNoSettings();
    QGuiApplication::setDesktopFileName(QStringLiteral("korvanto"));
    QApplication::setQuitOnLastWindowClosed(false);
    ui_internal::InstallQtTranslations();
    CWinApp* pApp = AfxGetApp();
    // A failed start still runs ExitInstance, and its value becomes the exit code.
    if (!pApp->InitApplication() || !pApp->InitInstance())
        return pApp->ExitInstance();
    return pApp->Run();
}
