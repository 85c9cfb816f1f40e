/*
 * Provides the pieces of a platform-style modal run. OwnerDisabler disables the owner widget, and
 * ActivationKeeper remembers the active window so it can reactivate it. SetTransientOwner stacks a
 * window over its owner's, and CentreOver places it over the owner or on the screen. RunDialogLoop
 * shows a dialog non-modal and spins a nested event loop until it finishes. MessageBoxA uses them
 * in this order: owner, centring, keeper, disabler, loop, Release, Restore.
 */
#include "ui/qt/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "ui/common/Centring.h"
#include "ui/qt/Window.h"

namespace ui_internal {

OwnerDisabler::OwnerDisabler(HWND hOwner) : m_bDisabled(false) {
    Window* w = FindWindowRecord(hOwner);
    // An owner that is already disabled, for example by an outer run, is not recorded. Releasing
    // this disabler then leaves it disabled for the outer run.
    if (w && w->widget->isEnabled()) {
        m_pOwner = w->widget;
        m_pOwner->setEnabled(false);
        m_bDisabled = true;
    }
}

OwnerDisabler::~OwnerDisabler() {
    Release();
}

void OwnerDisabler::Release() {
    // The QPointer is null if the owner was destroyed meanwhile. Release may be called more than
    // once, since the flag is cleared.
    if (m_bDisabled && m_pOwner) {
        // The owner is usable and active again, as the platform leaves it.
        m_pOwner->setEnabled(true);
        if (m_pOwner->isVisible())
            m_pOwner->activateWindow();
    }
    m_bDisabled = false;
}

ActivationKeeper::ActivationKeeper() : m_pPrevious(QApplication::activeWindow()) {}

void ActivationKeeper::Restore(const QWidget* pClosing) {
    QWidget* pPrevious = m_pPrevious;
    if (!pPrevious || pPrevious == pClosing || !pPrevious->isVisible() || !pPrevious->isEnabled())
        return;
    QWidget* pActive = QApplication::activeWindow();
    // Another visible window that became active meanwhile is left active.
    if (pActive && pActive != pClosing && pActive->isVisible())
        return;
    pPrevious->activateWindow();
}

void SetTransientOwner(QWidget* pWindow, HWND hOwner) {
    Window* w = FindWindowRecord(hOwner);
    if (!w)
        return;
    // winId() forces native windows, so windowHandle() is non-null where possible.
    pWindow->winId(); // makes the native window
    QWidget* pOwner = w->widget->window();
    pOwner->winId();
    if (pWindow->windowHandle() && pOwner->windowHandle())
        pWindow->windowHandle()->setTransientParent(pOwner->windowHandle());
}

namespace {

// The rectangle as the platform gives it: right and bottom outside.
RECT ToRect(const QRect& r) {
    // For a rectangle with left 10 and width 100, right becomes 110.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

void CentreOver(QWidget* pWindow, HWND hOwner) {
    QRect area;
    if (Window* w = FindWindowRecord(hOwner))
        area = w->widget->window()->frameGeometry();
    else if (QScreen* pScreen = QGuiApplication::primaryScreen())
        area = pScreen->availableGeometry();
    // With neither an owner nor a screen, the window is not moved.
    if (area.isNull())
        return;
    // The window's frame where it is known already (move() places the frame).
    QSize size = pWindow->frameGeometry().size();
    // The screen used for clamping is the one under the centre of the area, falling back to the
    // primary screen.
    QScreen* pScreen = QGuiApplication::screenAt(area.center());
    if (!pScreen)
        pScreen = QGuiApplication::primaryScreen();
    RECT work = pScreen ? ToRect(pScreen->availableGeometry()) : RECT{};
    POINT at = ui_common::CentredOrigin(ToRect(area), size.width(), size.height(),
                                        pScreen ? &work : nullptr);
    pWindow->move(at.x, at.y);
}

void RunDialogLoop(QDialog& dialog, const std::function<void()>& onOpen) {
    QEventLoop loop;
    // The loop quits on finished, so done() and a close by the user both end the run.
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (onOpen)
        QTimer::singleShot(0, &dialog, onOpen);
    loop.exec();
}

} // namespace ui_internal
