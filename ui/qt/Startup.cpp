/*
 * Checks before Qt starts that a display is named, and prefers X11 over Wayland when DISPLAY is
 * set and no platform is named. Between EndQuietlyWithoutDisplay and PlatformStarted, a fatal Qt
 * message becomes one stderr line naming the display variables, and the process exits with status
 * 1. The installed handler first passes every message to the handler it replaced; without one, it
 * prints non-fatal messages itself. KeepNoSettings points Qt's settings paths at /dev/null.
 */
#include "ui/qt/Startup.h"

#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ui_internal {

namespace {

// True only when the variable exists and is not empty, so an empty DISPLAY counts as unset.
bool IsSet(const char* pszName) {
    const char* pszValue = std::getenv(pszName);
    return pszValue && *pszValue;
}

// Shared with OnQtMessage: the name it prints, the handler it chains to, and whether a fatal
// message ends the process here.
std::string g_strProgram = "korvanto";
QtMessageHandler g_previousHandler = nullptr;
bool g_bStarting = false;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else if (type != QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    // Once PlatformStarted has cleared the flag, a fatal message is left to the previous handler
    // and Qt's own abort.
    if (type != QtFatalMsg || !g_bStarting)
        return;
    // Named: what Qt was asked to use.
    std::string what;
    for (const char* pszName : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!IsSet(pszName))
            continue;
        // Separator only between names: DISPLAY=:1 and WAYLAND_DISPLAY=w give "DISPLAY=:1,
        // WAYLAND_DISPLAY=w".
        what += what.empty() ? "" : ", ";
        what += std::string(pszName) + "=" + std::getenv(pszName);
    }
    std::fprintf(stderr, "%s: Keine Verbindung zur Anzeige (%s).\n", g_strProgram.c_str(),
                 what.c_str());
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, so Qt's abort never follows the line.
    std::_Exit(1);
}

std::string ProgramName(const char* pszProgram) {
    // "/usr/bin/korvanto" gives "korvanto"; a null or empty argument gives the default name.
    std::string name = pszProgram && *pszProgram ? pszProgram : "korvanto";
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

bool DisplayGiven(const char* pszProgram) {
    if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"))
        return true;
    std::fprintf(stderr,
                 "%s: Keine Anzeige gefunden: weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt.\n",
                 ProgramName(pszProgram).c_str());
    std::fflush(stderr);
    return false;
}

std::string PreferredPlatform() {
    // Empty when a platform is already named or there is no X display; DISPLAY set alone gives
    // "xcb;wayland".
    if (IsSet("QT_QPA_PLATFORM") || !IsSet("DISPLAY"))
        return std::string();
    return "xcb;wayland";
}

void EndQuietlyWithoutDisplay(const char* pszProgram) {
    g_strProgram = ProgramName(pszProgram);
    // Must come before the Qt application is built, because the platform plugin is loaded there.
    g_previousHandler = qInstallMessageHandler(OnQtMessage);
    g_bStarting = true;
}

void PlatformStarted() {
    g_bStarting = false;
}

void KeepNoSettings() {
    // A folder that cannot exist: Qt's settings files are neither read nor written.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
}

} // namespace ui_internal
