// The program side of the desktop test (desktop_panel_test.sh): the real application
// object and panel. Once the panel is open it reports on stdout the platform Qt runs on,
// the panel's frame margins and where its buttons are (in the panel's own coordinates
// and on the screen, as far as the platform knows the screen); then every pointer
// position the panel's window sees (on Wayland the only way to learn where the window
// is), every window state asked for or configured, every size and every new showing of
// that window, the same states of every box, and the start and end of every run.
// xdotool does the clicking.
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "res/resource.h"
#include "tests/panel/PanelProbe.h"
#include "ui/testing/QtAccess.h"

namespace {

const char* StateName(Qt::WindowState state) {
    switch (state) {
    case Qt::WindowMinimized:
        return "minimized";
    case Qt::WindowMaximized:
        return "maximized";
    case Qt::WindowFullScreen:
        return "fullscreen";
    default:
        return "normal";
    }
}

class WindowReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        auto* pWindow = static_cast<QWindow*>(pWatched);
        switch (pEvent->type()) {
        case QEvent::Enter: {
            QPointF p = static_cast<QEnterEvent*>(pEvent)->position();
            std::printf("POINTER %d %d\n", qRound(p.x()), qRound(p.y()));
            break;
        }
        case QEvent::MouseMove: {
            QPointF p = static_cast<QMouseEvent*>(pEvent)->position();
            std::printf("POINTER %d %d\n", qRound(p.x()), qRound(p.y()));
            break;
        }
        case QEvent::Resize:
            std::printf("SIZE %d %d\n", pWindow->width(), pWindow->height());
            break;
        case QEvent::Show:
            std::printf("SHOWN\n");
            break;
        default:
            return false;
        }
        std::fflush(stdout);
        return false;
    }
};

// Every other top-level window (the boxes): its title once shown and every state asked
// for or configured.
class BoxReporter : public QObject {
public:
    using QObject::QObject;
    QWindow* pPanel = nullptr;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        auto* pWindow = qobject_cast<QWindow*>(pWatched);
        if (pEvent->type() != QEvent::Show || !pWindow || pWindow == pPanel ||
            !pWindow->isTopLevel() || pWindow->type() == Qt::Popup)
            return false;
        std::printf("BOX-SHOWN %s\n", qPrintable(pWindow->title()));
        std::fflush(stdout);
        if (!pWindow->property("reported").toBool()) {
            pWindow->setProperty("reported", true);
            QObject::connect(pWindow, &QWindow::windowStateChanged, [](Qt::WindowState state) {
                std::printf("BOX-STATE %s\n", StateName(state));
                std::fflush(stdout);
            });
        }
        return false;
    }
};

void ReportControl(HWND hDlg, int nID, const char* pszName) {
    QWidget* pControl = WidgetFromHandle(GetDlgItem(hDlg, nID));
    if (!pControl)
        return;
    QPoint centre(pControl->width() / 2, pControl->height() / 2);
    QPoint local = pControl->mapTo(pControl->window(), centre);
    QPoint global = pControl->mapToGlobal(centre);
    std::printf("AT %s %d %d %d %d\n", pszName, local.x(), local.y(), global.x(), global.y());
}

void ReportPanel(HWND hDlg) {
    QWidget* pPanel = WidgetFromHandle(hDlg);
    QWindow* pWindow = pPanel ? pPanel->windowHandle() : nullptr;
    if (!pWindow)
        return;
    std::printf("PLATFORM %s\n", qPrintable(QGuiApplication::platformName()));
    QMargins m = pWindow->frameMargins();
    std::printf("FRAME %d %d %d %d\n", m.left(), m.top(), m.right(), m.bottom());
    std::printf("SIZE %d %d\n", pWindow->width(), pWindow->height());
    ReportControl(hDlg, IDC_INFO, "info");
    ReportControl(hDlg, IDC_EXECUTE, "execute");
    ReportControl(hDlg, IDOK, "close");
    pWindow->installEventFilter(new WindowReporter(pWindow));
    auto* pBoxes = new BoxReporter(pWindow);
    pBoxes->pPanel = pWindow;
    qApp->installEventFilter(pBoxes);
    QObject::connect(pWindow, &QWindow::windowStateChanged, [](Qt::WindowState state) {
        std::printf("STATE %s\n", StateName(state));
        std::fflush(stdout);
    });
    std::printf("READY\n");
    std::fflush(stdout);
}

void ReportRun(HWND, WPARAM nCmdShow) {
    std::printf(nCmdShow == SW_SHOW ? "RUN-START\n" : "RUN-END\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    return RunPanelProbe(argc, argv, {ReportPanel, ReportRun, {}});
}
