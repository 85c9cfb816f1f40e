/*
 * Helpers that drive the real panel from gtest. TestPanel reads and sets the panel's check boxes
 * and port radios as bit sets. RunPanel shows the panel modally while a script runs inside its
 * event loop. Clicks and key presses go to the Qt widgets behind control handles, and
 * CommandLineScope overrides the process command line for its lifetime.
 */
#include "tests/panel/PanelTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "kernel/testing/KernelTesting.h"
#include "ui/CWinApp.h"
#include "ui/testing/QtAccess.h"

// Bit i gives the i-th letter, so the letters always come in bit order: E|W, bits 1 and 3, gives
// "EW". Only the low six bits are read, and an empty set gives "-".
std::string BoxNames(unsigned boxes) {
    static const char* const names[] = {"T", "E", "B", "W", "V", "L"};
    std::string s;
    for (int i = 0; i < 6; ++i)
        if (boxes & (1u << i))
            s += names[i];
    return s.empty() ? "-" : s;
}

// Any bit other than the first five, including 0 or several bits at once, falls to the lock box.
CButton& TestPanel::Box(unsigned bit) {
    switch (bit) {
    case T:
        return m_btnTransferTest;
    case E:
        return m_btnErase;
    case B:
        return m_btnBlankTest;
    case W:
        return m_btnWrite;
    case V:
        return m_btnVerify;
    default:
        return m_btnLock;
    }
}

CButton& TestPanel::Radio(int nPort) {
    CButton* radios[] = {&m_btnCom1, &m_btnCom2, &m_btnCom3, &m_btnCom4};
    // nPort is 1-based and must lie in 1..4.
    return *radios[nPort - 1];
}

unsigned TestPanel::Boxes() {
    unsigned boxes = 0;
    // Any nonzero check state counts as ticked, the indeterminate one included.
    for (unsigned bit = T; bit <= L; bit <<= 1)
        if (Box(bit).SendMessage(BM_GETCHECK) != 0)
            boxes |= bit;
    return boxes;
}

unsigned TestPanel::Radios() {
    unsigned radios = 0;
    for (int n = 1; n <= 4; ++n)
        if (Radio(n).SendMessage(BM_GETCHECK) != 0)
            radios |= Com(n);
    return radios;
}

// Every box is written, and those whose bit is absent are cleared, so the ticks are replaced
// rather than added to.
void TestPanel::SetBoxes(unsigned boxes) {
    for (unsigned bit = T; bit <= L; bit <<= 1)
        Box(bit).SendMessage(BM_SETCHECK, (boxes & bit) ? 1 : 0);
}

std::string TestPanel::FieldText() {
    CString text;
    m_editFile.GetWindowText(text);
    return static_cast<LPCSTR>(text);
}

BOOL TestPanel::IsOpen() const {
    return ::IsWindow(m_hWnd) && ::IsWindowVisible(m_hWnd);
}

// Records each exchange's direction before the real one runs: true when saving from the controls.
void TestPanel::DoDataExchange(CDataExchange* pDX) {
    m_exchanges.push_back(pDX->m_bSaveAndValidate);
    CKorvantoDlg::DoDataExchange(pDX);
}

// The zero timer runs the script inside DoModal's loop once the dialog exists, and the panel is
// cancelled afterwards if it is still open. The one-minute watchdog cancels a script that never
// ends, and m_pMainWnd is set only while the panel runs.
INT_PTR RunPanel(TestPanel& panel, const std::function<void()>& script) {
    CWinApp* pApp = AfxGetApp();
    pApp->m_pMainWnd = &panel;
    bool bDone = false;
    QTimer::singleShot(0, [&]() {
        script();
        bDone = true;
        if (panel.IsOpen())
            panel.EndDialog(IDCANCEL);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&]() {
        if (!bDone && panel.IsOpen()) {
            ADD_FAILURE() << "the panel's script did not end within a minute";
            panel.EndDialog(IDCANCEL);
        }
    });
    watchdog.start(60000);
    INT_PTR nResult = panel.DoModal();
    pApp->m_pMainWnd = nullptr;
    return nResult;
}

QWidget* Widget(HWND hWnd) {
    return WidgetFromHandle(hWnd);
}

HWND Item(CWnd& dlg, int nID) {
    return GetDlgItem(dlg.m_hWnd, nID);
}

void Click(HWND hWnd) {
    QWidget* w = Widget(hWnd);
    ASSERT_NE(w, nullptr);
    // Checkable buttons are clicked 5 px from the left at mid-height, over their mark rather than
    // their caption.
    bool bMark =
        qobject_cast<QAbstractButton*>(w) && static_cast<QAbstractButton*>(w)->isCheckable();
    QPoint at = bMark ? QPoint(5, w->height() / 2) : w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
}

void Click(CWnd& control) {
    Click(control.m_hWnd);
}

void PressKey(QWidget* pWidget, int nQtKey) {
    QTest::keyClick(pWidget, static_cast<Qt::Key>(nQtKey));
}

// Queued for the next pass of the event loop, so fn runs inside the loop of the dialog about to
// open.
void WhenNextDialogOpens(const std::function<void()>& fn) {
    QTimer::singleShot(0, fn);
}

// Returns the first visible match, or nullptr when none is shown.
QWidget* TopLevelWithTitle(const char* pszTitle) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8(pszTitle))
            return w;
    return nullptr;
}

CommandLineScope::CommandLineScope(LPCSTR text) {
    Set(text);
}

CommandLineScope::~CommandLineScope() {
    KernelOverrideCommandLine(nullptr);
}

void CommandLineScope::Set(LPCSTR text) {
    // m_text keeps the text alive for the kernel until the next Set, or until the destructor
    // clears the override with nullptr.
    m_text = text;
    KernelOverrideCommandLine(m_text.c_str());
}
