/*
 * Installs a message spy that turns the panel's window messages into the probe's callbacks, then
 * runs the real application and prints its result as "EXIT n" on stdout.
 */
#include "tests/panel/PanelProbe.h"

#include <QTimer>
#include <cstdio>

#include "res/resource.h"
#include "ui/CWinApp.h"

int RunPanelProbe(int argc, char** argv, PanelProbeEvents events) {
    // onOpen and onRun are called without a check, so a probe must supply both; only onMessage may
    // be empty.
    SetMessageSpy([events](const SpiedMessage& m) {
        if (m.nCtrlId == 0 && m.message == WM_SETICON && m.wParam == ICON_SMALL) {
            HWND hDlg = m.hWnd;
            QTimer::singleShot(500, [events, hDlg]() { events.onOpen(hDlg); });
        } else if (m.nCtrlId == IDC_PROGRESS && m.message == WM_SHOWWINDOW) {
            events.onRun(m.hWnd, m.wParam);
        } else if (events.onMessage) {
            events.onMessage(m);
        }
    });
    const int nResult = AfxWinMain(argc, argv);
    std::printf("EXIT %d\n", nResult);
    std::fflush(stdout);
    return nResult;
}
