// Keeps the windows' frames harmless on Wayland (inside the binding).
//
// A Wayland compositor decides where windows go and how they are framed. Qt 6.4 draws
// the frame itself where the compositor does not (weston, GNOME), and that frame has a
// minimize and a maximize button whatever the window asks for; the compositor may also
// maximize or full-screen a window on its own (weston: Super+Shift+M, Super+Shift+F).
// The protocol ends a client whose surface keeps another size than the one a maximized
// or full-screen state was configured with, and a minimized window cannot be brought
// back by the program (weston has no task bar that could). The guard:
// - lets a shown top-level window take any size the compositor configures, so that no
//   state ends the program;
// - turns a maximized or full-screen state the window's frame does not offer back into
//   the normal state, and with it the window's own size;
// - shows a window again that was minimized although its frame offers no minimize box.
#pragma once

#include <QObject>

class QApplication;
class QWindow;

namespace ui_internal {

class WaylandFrameGuard : public QObject {
public:
    // Installs the guard when the application runs on Wayland; elsewhere nothing.
    static void InstallOn(QApplication& app);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    explicit WaylandFrameGuard(QObject* pParent) : QObject(pParent) {}
    static void Guard(QWindow* pWindow);
    static void Refuse(QWindow* pWindow, Qt::WindowState state);
};

} // namespace ui_internal
