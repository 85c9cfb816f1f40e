// What the entry routine settles before and after it builds the Qt application
// (inside the binding).
#pragma once

#include <string>

namespace ui_internal {

// TRUE when Qt can find a display: a platform named in QT_QPA_PLATFORM, or DISPLAY or
// WAYLAND_DISPLAY set. Otherwise one German line on stderr names what is missing.
bool DisplayGiven(const char* pszProgram);

// The platform list to hand to Qt, or nothing for Qt's own choice. Where X11 is at hand
// (DISPLAY set) and nobody named a platform (QT_QPA_PLATFORM), X11 comes first and
// Wayland serves only when the X server cannot be reached: the program places its
// windows (boxes centred over the panel, "Verschieben"), which Wayland does not let a
// client do, and Qt's own order on a Wayland desktop is Wayland first.
std::string PreferredPlatform();

// A platform that cannot start (a display named but not reachable) ends the process
// with one German line on stderr and status 1, not with Qt's abort. Set before the Qt
// application is built; Qt's other messages take their usual way.
void EndQuietlyWithoutDisplay(const char* pszProgram);
// The Qt application is built: Qt's fatal messages take their usual way again.
void PlatformStarted();

// The program keeps no settings: what Qt's own widgets would store (the file dialog's
// folder history) goes nowhere.
void KeepNoSettings();

} // namespace ui_internal
