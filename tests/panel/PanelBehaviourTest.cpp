// The panel under real clicks and keys: interlocks, port radios, the system menu, the
// Info box, Enter, Escape and "beenden", the icons.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/device/DeviceTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/panel/PanelTestSupport.h"
#include "ui/CMenu.h"
#include "ui/qt/Handles.h"
#include "ui/testing/QtAccess.h"

namespace {

// The title TopLevelWithTitle uses to find the Info box among the top-level widgets.
const char* const kInfoTitle = "Info über Korvanto";

// --- Interlocks -----------------------------------------------------------------------

struct InterlockCase {
    const char* name;
    unsigned start;   // boxes checked before the click
    unsigned clicked; // the box clicked
    unsigned end;     // boxes checked after it
};

// Prints a case as "start +click clicked -> end" in box names, so a failure shows the whole
// transition.
void PrintTo(const InterlockCase& c, std::ostream* os) {
    *os << BoxNames(c.start) << " +click " << BoxNames(c.clicked) << " -> " << BoxNames(c.end);
}

// f.bin on the command line enables write and verify, so clicks on them reach their handlers.
class InterlockTest : public ::testing::TestWithParam<InterlockCase> {
protected:
    CommandLineScope m_cmdLine{"korvanto f.bin"}; // write and verify enabled
};

// Sets the start boxes, makes one real click, and compares all boxes. The interlocks only uncheck
// other boxes, so write and verify must stay enabled.
TEST_P(InterlockTest, ClickKeepsTheRules) {
    const InterlockCase& c = GetParam();
    TestPanel panel;
    RunPanel(panel, [&]() {
        panel.SetBoxes(c.start);
        Click(panel.Box(c.clicked));
        EXPECT_EQ(BoxNames(panel.Boxes()), BoxNames(c.end));
        EXPECT_TRUE(panel.m_btnWrite.IsWindowEnabled());
        EXPECT_TRUE(panel.m_btnVerify.IsWindowEnabled());
    });
}

// Each interlock clears its partner boxes whether the click checks or unchecks. In
// LockUncheckedStillClearsVerifyAndTest, L|V|T with lock clicked ends at 0: lock goes off by the
// click, verify and test by the interlock. Blank clears nothing else.
const InterlockCase kInterlocks[] = {
    {"LockChecksAndClearsVerifyAndTest", V | T, L, L},
    {"LockUncheckedStillClearsVerifyAndTest", L | V | T, L, 0},
    {"LockLeavesEraseWriteBlank", E | W | B, L, E | W | B | L},
    {"VerifyClearsLockAndTest", L | T, V, V},
    {"VerifyUncheckedClearsLock", V | L, V, 0},
    {"LockUncheckedClearsVerify", V | L, L, 0},
    {"VerifyLeavesEraseWriteBlank", E | W | B, V, E | W | B | V},
    {"TestClearsEraseWriteVerifyLockKeepsBlank", E | W | V | L | B, T, T | B},
    {"TestUncheckedKeepsBlank", T | B, T, B},
    {"TestUncheckedStillClearsTheOthers", T | E | W, T, 0},
    {"EraseClearsTest", T | B, E, E | B},
    {"EraseUncheckedClearsTest", E | T, E, 0},
    {"WriteClearsTest", T, W, W},
    {"WriteUnchecked", W | E, W, E},
    {"BlankJoinsTest", T, B, T | B},
    {"BlankJoinsEverything", T | E | W | V | L, B, T | E | W | V | L | B},
    {"BlankUnchecksOnlyItself", T | E | B, B, T | E},
};

INSTANTIATE_TEST_SUITE_P(Cases, InterlockTest, ::testing::ValuesIn(kInterlocks),
                         [](const ::testing::TestParamInfo<InterlockCase>& info) {
                             return std::string(info.param.name);
                         });

// Before anything enables them, write and verify take no click.
TEST(InterlockDisabledTest, WriteAndVerifyTakeNoClickWhileDisabled) {
    // Without a file, write and verify start disabled. If a click on write got through, it would
    // clear T, as WriteClearsTest shows, so an unchanged T proves the clicks were ignored.
    CommandLineScope cmdLine("korvanto");
    TestPanel panel;
    RunPanel(panel, [&]() {
        panel.SetBoxes(T);
        Click(panel.m_btnWrite);
        Click(panel.m_btnVerify);
        EXPECT_EQ(BoxNames(panel.Boxes()), BoxNames(T));
        EXPECT_FALSE(panel.m_btnWrite.IsWindowEnabled());
        EXPECT_FALSE(panel.m_btnVerify.IsWindowEnabled());
    });
}

// --- Port radios ----------------------------------------------------------------------

struct RadioCase {
    const char* name;
    const char* cmdLine;
    int nClicked;
};

class RadioTest : public ::testing::TestWithParam<RadioCase> {};

TEST_P(RadioTest, ClickLeavesExactlyThatRadioAndSetsThePort) {
    const RadioCase& c = GetParam();
    CommandLineScope cmdLine(c.cmdLine);
    TestPanel panel;
    RunPanel(panel, [&]() {
        // Snapshot of the boxes, because choosing a port must leave every box as it was.
        unsigned boxes = panel.Boxes();
        Click(panel.Radio(c.nClicked));
        EXPECT_EQ(panel.Radios(), Com(c.nClicked));
        EXPECT_EQ(std::string(panel.m_strPort), "COM" + std::to_string(c.nClicked));
        EXPECT_EQ(panel.Boxes(), boxes);
        // The same radio again: still the only one, the same port.
        Click(panel.Radio(c.nClicked));
        EXPECT_EQ(panel.Radios(), Com(c.nClicked));
        EXPECT_EQ(std::string(panel.m_strPort), "COM" + std::to_string(c.nClicked));
    });
}

// With /COM1 /COM3 on the command line the panel may start with two radios checked. A single click
// must still leave exactly the one clicked.
const RadioCase kRadios[] = {
    {"Com1", "korvanto", 1},
    {"Com2AlreadyChecked", "korvanto", 2},
    {"Com3", "korvanto", 3},
    {"Com4", "korvanto", 4},
    {"Com4AfterTwoFromTheCommandLine", "korvanto /COM1 /COM3", 4},
    {"Com1OfTwoFromTheCommandLine", "korvanto /COM1 /COM3", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, RadioTest, ::testing::ValuesIn(kRadios),
                         [](const ::testing::TestParamInfo<RadioCase>& info) {
                             return std::string(info.param.name);
                         });

// --- System menu and Info box -----------------------------------------------------------

class PanelFixture : public ::testing::Test {
protected:
    CommandLineScope m_cmdLine{"korvanto"};
};

// Opens nothing but the Info box and closes it with OK; true when it was open, the
// panel disabled meanwhile.
bool InfoBoxOpensFrom(TestPanel& panel, const std::function<void()>& trigger) {
    bool bOpen = false;
    // The callback runs while the Info box is open. It records whether the panel is disabled at
    // that moment, then ends the box with OK through WM_COMMAND so trigger() can return.
    WhenNextDialogOpens([&]() {
        QWidget* pInfo = TopLevelWithTitle(kInfoTitle);
        bOpen = pInfo != nullptr && !Widget(panel.m_hWnd)->isEnabled();
        if (pInfo)
            SendMessageA(HandleFromWidget(pInfo), WM_COMMAND, IDOK, 0);
    });
    trigger();
    // True only if the box was open with the panel disabled, and afterwards the box is gone and
    // the panel is enabled again.
    return bOpen && TopLevelWithTitle(kInfoTitle) == nullptr && Widget(panel.m_hWnd)->isEnabled();
}

TEST_F(PanelFixture, SystemMenuEndsWithTheInfoEntry) {
    TestPanel panel;
    RunPanel(panel, [&]() {
        CMenu* pMenu = panel.GetSystemMenu(FALSE);
        ASSERT_NE(pMenu, nullptr);
        UINT n = pMenu->GetMenuItemCount();
        ASSERT_GE(n, 2u);
        // A separator has ID 0, so the item before the Info entry must be the separator.
        EXPECT_EQ(pMenu->GetMenuItemID(static_cast<int>(n) - 2), 0u); // the separator
        EXPECT_EQ(pMenu->GetMenuItemID(static_cast<int>(n) - 1), static_cast<UINT>(IDM_INFOBOX));
        CString text;
        pMenu->GetMenuString(IDM_INFOBOX, text, MF_BYCOMMAND);
        // The & marks the o as the entry's access key.
        EXPECT_STREQ(text, "Inf&o über Korvanto...");
    });
}

TEST_F(PanelFixture, EveryCommandOfTheInfoEntryOpensTheInfoBox) {
    TestPanel panel;
    RunPanel(panel, [&]() {
        // All sixteen values from 0x0010 through 0x001F are sent as system commands, and each must
        // open the Info box, not just one of them.
        for (UINT nID = 0x0010; nID <= 0x001F; ++nID)
            EXPECT_TRUE(InfoBoxOpensFrom(
                panel, [&]() { SendMessageA(panel.m_hWnd, WM_SYSCOMMAND, nID, 0); }))
                << "command " << nID;
        EXPECT_TRUE(InfoBoxOpensFrom(panel, [&]() { Click(Item(panel, IDC_INFO)); }));
        // Opening and closing the Info box must not end the panel.
        EXPECT_TRUE(panel.IsOpen());
    });
}

TEST_F(PanelFixture, MoveKeepsThePanelAndOpensNoInfoBox) {
    TestPanel panel;
    RunPanel(panel, [&]() {
        bool bInfo = false;
        WhenNextDialogOpens([&]() { bInfo = TopLevelWithTitle(kInfoTitle) != nullptr; });
        // SC_MOVE is a system command outside the Info range, so it must not open the box.
        // processEvents lets anything it queued run before the check.
        SendMessageA(panel.m_hWnd, WM_SYSCOMMAND, SC_MOVE, 0);
        QApplication::processEvents();
        EXPECT_FALSE(bInfo);
        EXPECT_TRUE(panel.IsOpen());
    });
}

// --- Ending the panel ----------------------------------------------------------------

struct EndCase {
    const char* name;
    std::function<void(TestPanel&)> end;
    INT_PTR nResult;
    // Records each data exchange in order. Beenden both loads and saves, while the cancel-like
    // endings must only load, so nothing on the panel is saved.
    std::vector<BOOL> exchanges; // FALSE: the load at start-up, TRUE: the save on OK
};

class EndTest : public ::testing::TestWithParam<EndCase> {
protected:
    CommandLineScope m_cmdLine{"korvanto"};
};

TEST_P(EndTest, EndsThePanel) {
    const EndCase& c = GetParam();
    TestPanel panel;
    // RunPanel returns the panel's end result: IDOK for beenden, IDCANCEL for every other ending.
    INT_PTR nResult = RunPanel(panel, [&]() {
        c.end(panel);
        EXPECT_FALSE(panel.IsOpen());
    });
    EXPECT_EQ(nResult, c.nResult);
    EXPECT_EQ(panel.m_exchanges, c.exchanges);
}

const EndCase kEnds[] = {
    {"Beenden", [](TestPanel& p) { Click(Item(p, IDOK)); }, IDOK, {FALSE, TRUE}},
    {"Escape",
     [](TestPanel& p) { PressKey(Widget(p.m_btnErase.m_hWnd), Qt::Key_Escape); },
     IDCANCEL,
     {FALSE}},
    {"CloseBox", [](TestPanel& p) { Widget(p.m_hWnd)->close(); }, IDCANCEL, {FALSE}},
    {"SystemMenuClose",
     [](TestPanel& p) { SendMessageA(p.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); },
     IDCANCEL,
     {FALSE}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EndTest, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

// "beenden" runs the processing once more on the text the first run left upper-cased:
// the command line's port and boxes come back, the file is taken again in upper case.
TEST(EndSecondExchangeTest, BeendenProcessesTheUpperCasedTextAgain) {
    // The command line is lower case on purpose. Radio 4 gives COM4, and the transfer test click
    // clears W and E, leaving T. OK reprocesses "/COM3 BILD.BIN": COM3 is back, W and E are
    // checked again, T stays, and the path is stored as BILD.BIN.
    CommandLineScope cmdLine("korvanto /com3 bild.bin");
    TestPanel panel;
    RunPanel(panel, [&]() {
        Click(panel.Radio(4));
        Click(panel.m_btnTransferTest); // unchecks write and erase
        ASSERT_STREQ(panel.m_strPort, "COM4");
        Click(Item(panel, IDOK));
        EXPECT_STREQ(panel.m_strPort, "COM3");
        EXPECT_EQ(panel.Radios(), Com(3));
        EXPECT_EQ(BoxNames(panel.Boxes()), BoxNames(T | W | E));
        EXPECT_STREQ(panel.m_strImagePath, "BILD.BIN");
    });
}

// --- Enter ----------------------------------------------------------------------------

struct EnterCase {
    const char* name;
    int nFocusID;
    bool bRuns; // "ausführen" ran (its link reported the missing port)
};

class EnterTest : public ::testing::TestWithParam<EnterCase> {
protected:
    // Maps COM2 to a path that does not exist, so a run started by Enter fails to open the port
    // with ENOENT. That failure box is the evidence that "ausführen" ran.
    void SetUp() override { setenv("KORVANTO_COM2", m_dir.Path("no-such-port").c_str(), 1); }
    // Removed so the mapping does not leak into later tests in the same process.
    void TearDown() override { unsetenv("KORVANTO_COM2"); }
    CommandLineScope m_cmdLine{"korvanto"};
    TempDir m_dir;
};

TEST_P(EnterTest, EnterActivatesTheDefaultButtonUnlessAPushButtonHasTheFocus) {
    const EnterCase& c = GetParam();
    TestPanel panel;
    BoxLog boxes;
    bool bInfo = false;
    RunPanel(panel, [&]() {
        QWidget* pFocus = Widget(Item(panel, c.nFocusID));
        pFocus->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(Widget(panel.m_hWnd)->focusWidget(), pFocus);
        // With the Info button focused, Enter presses that button, so the Info box is expected.
        // The callback notes it and closes it.
        if (!c.bRuns)
            WhenNextDialogOpens([&]() {
                if (QWidget* pInfo = TopLevelWithTitle(kInfoTitle)) {
                    bInfo = true;
                    SendMessageA(HandleFromWidget(pInfo), WM_COMMAND, IDOK, 0);
                }
            });
        PressKey(pFocus, Qt::Key_Return);
        EXPECT_TRUE(panel.IsOpen());
    });
    // A run must leave exactly one message, the port-open failure. Otherwise no message may appear
    // and the Info box must have opened.
    if (c.bRuns) {
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(IsFatalReport(boxes.Boxes()[0], kOpenFailed, ENOENT));
    } else {
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(bInfo);
    }
}

// Boxes and radios are not push buttons, so Enter on them goes to the default button, "ausführen".
// The Info button is a push button and takes Enter itself.
const EnterCase kEnters[] = {
    {"FocusOnEraseBox", IDC_ERASE, true},   {"FocusOnBlankTestBox", IDC_BLANKTEST, true},
    {"FocusOnRadio", IDC_COM2, true},       {"FocusOnExecute", IDC_EXECUTE, true},
    {"FocusOnInfoButton", IDC_INFO, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, EnterTest, ::testing::ValuesIn(kEnters),
                         [](const ::testing::TestParamInfo<EnterCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PanelFixture, FocusStartsOnExecute) {
    TestPanel panel;
    RunPanel(panel, [&]() {
        EXPECT_EQ(Widget(panel.m_hWnd)->focusWidget(), Widget(Item(panel, IDC_EXECUTE)));
    });
}

// --- Icons ----------------------------------------------------------------------------

TEST_F(PanelFixture, BothIconsAndTheDragIconAreTheApplicationIcon) {
    TestPanel panel;
    // Icons are compared as handles, so the panel, its two window icons and its drag icon must all
    // be this same loaded handle.
    HICON hAppIcon = LoadIconA(nullptr, IDI_APPICON);
    ASSERT_NE(hAppIcon, nullptr);
    EXPECT_EQ(panel.m_hIcon, hAppIcon);
    RunPanel(panel, [&]() {
        EXPECT_EQ(panel.GetIcon(TRUE), hAppIcon);
        EXPECT_EQ(panel.GetIcon(FALSE), hAppIcon);
        // WM_QUERYDRAGICON returns the icon handle as the message result, hence the cast.
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(panel.m_hWnd, WM_QUERYDRAGICON, 0, 0)),
                  hAppIcon);
    });
}

// Minimised, the panel paints its icon centred in its client area on the erased
// background (the panel's own painting, without its controls).
TEST_F(PanelFixture, MinimisedPanelPaintsItsIconCentred) {
    TestPanel panel;
    RunPanel(panel, [&]() {
        QWidget* w = Widget(panel.m_hWnd);
        w->showMinimized();
        ASSERT_TRUE(panel.IsIconic());
        // Filled black first, so any pixel the panel did not paint stays black and stands out.
        QImage shot(w->size(), QImage::Format_ARGB32);
        shot.fill(Qt::black);
        // DrawWindowBackground without DrawChildren renders only the panel's own background and
        // painting, not its controls. The panel is restored right after capturing.
        w->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        w->showNormal();

        const int cx = GetSystemMetrics(SM_CXICON);
        const int cy = GetSystemMetrics(SM_CYICON);
        QImage icon =
            panel.m_hIcon->ImageFor(cx).scaled(cx, cy).convertToFormat(QImage::Format_ARGB32);
        RECT rc;
        ASSERT_TRUE(GetClientRect(panel.m_hWnd, &rc));
        // Centring rounds the odd pixel up. For example, a client width of 301 and cx of 32 give
        // (301 − 32 + 1) / 2 = 135.
        const int x = (rc.right - rc.left - cx + 1) / 2;
        const int y = (rc.bottom - rc.top - cy + 1) / 2;
        int nOpaque = 0;
        int nWrong = 0;
        for (int j = 0; j < cy; ++j)
            for (int i = 0; i < cx; ++i)
                if (qAlpha(icon.pixel(i, j)) == 255) {
                    ++nOpaque;
                    if (shot.pixel(x + i, y + j) != icon.pixel(i, j))
                        ++nWrong;
                }
        // Guards against a mostly transparent icon making the pixel check vacuous. For a 32×32
        // icon, more than 512 pixels must be opaque.
        EXPECT_GT(nOpaque, cx * cy / 2);
        EXPECT_EQ(nWrong, 0);
        // Outside the icon: the erased background.
        EXPECT_EQ(QColor(shot.pixel(1, 1)), w->palette().window().color());
    });
}

} // namespace
