#include "ui/qt/WaylandFrameGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace ui_internal {

namespace {

const char kGuarded[] = "korvantoFrameGuarded";

} // namespace

void WaylandFrameGuard::InstallOn(QApplication& app) {
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    app.installEventFilter(new WaylandFrameGuard(&app));
}

bool WaylandFrameGuard::eventFilter(QObject* pWatched, QEvent* pEvent) {
    // A window's show event reaches its native window after the widget has settled its
    // size (a message box fixes its size while it is being shown).
    if (pEvent->type() == QEvent::Show)
        if (auto* pWindow = qobject_cast<QWindow*>(pWatched))
            Guard(pWindow);
    return false;
}

void WaylandFrameGuard::Guard(QWindow* pWindow) {
    Qt::WindowType type = pWindow->type();
    if (!pWindow->isTopLevel() || (type != Qt::Window && type != Qt::Dialog))
        return;
    // Any configured size can be taken; the widget keeps its own fixed size, which the
    // normal state gives back.
    pWindow->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    if (pWindow->property(kGuarded).toBool())
        return;
    pWindow->setProperty(kGuarded, true);
    // Queued: a state the frame asked for is answered once the compositor has configured
    // it (before that, Qt would not pass the refusal on); the window is the context, so
    // nothing is left to run once it is gone.
    QObject::connect(
        pWindow, &QWindow::windowStateChanged, pWindow,
        [pWindow](Qt::WindowState state) { Refuse(pWindow, state); }, Qt::QueuedConnection);
}

void WaylandFrameGuard::Refuse(QWindow* pWindow, Qt::WindowState state) {
    Qt::WindowFlags flags = pWindow->flags();
    if (state == Qt::WindowMinimized && !(flags & Qt::WindowMinimizeButtonHint)) {
        // The compositor has hidden the window; a new surface shows it again.
        if (pWindow->isVisible()) {
            pWindow->setVisible(false);
            pWindow->setVisible(true);
        }
    } else if ((state == Qt::WindowMaximized && !(flags & Qt::WindowMaximizeButtonHint)) ||
               state == Qt::WindowFullScreen) {
        pWindow->setWindowStates(Qt::WindowNoState);
    }
}

} // namespace ui_internal
