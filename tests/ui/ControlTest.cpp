// Controls addressed through their handles: check marks, clicks, progress bars, texts.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

#include "ui/CButton.h"
#include "ui/CProgressCtrl.h"
#include "ui/testing/TestSeams.h"
#include "ui/testing/QtAccess.h"

namespace {

// A standalone control that is destroyed with the test, and the messages the spy saw.
class ControlFixture : public ::testing::Test {
protected:
    // Every control made here is destroyed in TearDown, so a test that stops midway leaves none
    // behind.
    HWND Make(LPCSTR lpszClass, DWORD dwStyle = 0, int nId = 1001) {
        HWND h = CreateTestControl(lpszClass, nId, TRUE, dwStyle);
        m_controls.push_back(h);
        return h;
    }
    // Only messages after this call are recorded, which is why the tests make and attach their
    // controls first.
    void SpyOn() {
        SetMessageSpy([this](const SpiedMessage& m) { m_seen.push_back(m); });
    }
    void TearDown() override {
        // The spy is cleared before the controls go, so their destruction cannot call the lambda
        // that holds this fixture.
        SetMessageSpy({});
        for (HWND h : m_controls)
            DestroyTestControl(h);
    }
    std::vector<HWND> m_controls;
    std::vector<SpiedMessage> m_seen;
};

using ProgressTest = ControlFixture;

TEST_F(ProgressTest, RangeAndPositionReachTheBarAtOnceAndTheSpy) {
    HWND h = Make("msctls_progress32");
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Attach(h));
    SpyOn();
    // The cast gives -25536; the bar must still read 40000.
    bar.SetRange(0, static_cast<short>(40000)); // above 32767: the word is unsigned
    int previous = bar.SetPos(123);
    auto* pBar = qobject_cast<QProgressBar*>(WidgetFromHandle(h));
    ASSERT_NE(pBar, nullptr);
    // No event loop ran in between.
    EXPECT_EQ(pBar->maximum(), 40000);
    EXPECT_EQ(pBar->value(), 123);
    // SetPos returns the former position, which is 0 on a new bar.
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(pBar->isTextVisible());
    // Exactly the two calls were seen, range before position, each with its parameters as sent.
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[0].hWnd, h);
    EXPECT_EQ(m_seen[0].nCtrlId, 1001);
    EXPECT_EQ(m_seen[0].message, PBM_SETRANGE);
    EXPECT_EQ(m_seen[0].wParam, 0u);
    EXPECT_EQ(m_seen[0].lParam, MAKELPARAM(0, 40000));
    EXPECT_EQ(m_seen[1].message, PBM_SETPOS);
    EXPECT_EQ(m_seen[1].wParam, 123u);
    EXPECT_EQ(m_seen[1].lParam, 0);
    bar.Detach();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int nPaints = 0;

protected:
    // Returning false lets every event go on to the widget; the filter only counts.
    bool eventFilter(QObject*, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint)
            ++nPaints;
        return false;
    }
};

TEST_F(ProgressTest, VisibleBarPaintsANewPositionBeforeAnyEventLoopRuns) {
    HWND h = Make("msctls_progress32");
    QWidget* pBar = WidgetFromHandle(h);
    pBar->resize(200, 20);
    SendMessageA(h, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    // Paints still pending from creation, resizing and the range are flushed before the counter is
    // installed, so each later count comes from a position alone.
    QApplication::processEvents();
    PaintCounter counter;
    pBar->installEventFilter(&counter);
    // As a job does: positions while the thread is busy, no event processing between.
    for (int nPos = 10; nPos <= 100; nPos += 10) {
        int nBefore = counter.nPaints;
        SendMessageA(h, PBM_SETPOS, static_cast<WPARAM>(nPos), 0);
        // The count must rise during SendMessageA itself, since nothing in this loop processes
        // events.
        EXPECT_GT(counter.nPaints, nBefore) << "position " << nPos;
    }
    pBar->removeEventFilter(&counter);
}

// nShown is what PBM_GETPOS returns after the range and then the position are set.
struct ClampCase {
    int nLower, nUpper, nPos, nShown;
};

class ProgressClampTest : public ControlFixture, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ProgressClampTest, PositionIsClampedToTheRange) {
    const ClampCase& c = GetParam();
    HWND h = Make("msctls_progress32");
    SendMessageA(h, PBM_SETRANGE, 0, MAKELPARAM(c.nLower, c.nUpper));
    SendMessageA(h, PBM_SETPOS, static_cast<WPARAM>(c.nPos), 0);
    EXPECT_EQ(SendMessageA(h, PBM_GETPOS, 0, 0), c.nShown);
}

// 150 in 0..100 reads 100 and 5 in 10..20 reads 10; 65535 is the top of the unsigned word and must
// pass unclamped; the empty range 0..0 pulls 7 down to 0.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressClampTest,
                         ::testing::Values(ClampCase{0, 100, 50, 50}, ClampCase{0, 100, 150, 100},
                                           ClampCase{10, 20, 5, 10},
                                           ClampCase{0, 65535, 65535, 65535},
                                           ClampCase{0, 0, 7, 0}));

TEST_F(ProgressTest, EmptyRangeShowsAnEmptyBarNotABusyIndicator) {
    HWND h = Make("msctls_progress32");
    SendMessageA(h, PBM_SETRANGE, 0, MAKELPARAM(0, 0));
    auto* pBar = qobject_cast<QProgressBar*>(WidgetFromHandle(h));
    // Qt shows a busy animation when minimum == maximum.
    EXPECT_LT(pBar->minimum(), pBar->maximum());
    // The value sits at the minimum, so none of the bar is filled.
    EXPECT_EQ(pBar->value(), pBar->minimum());
}

using CheckTest = ControlFixture;

TEST_F(CheckTest, SetCheckChangesTheMarkAndEmitsNoClick) {
    // Both auto styles: a mark set by message changes the button's state but must never emit
    // clicked.
    for (DWORD style : {BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON}) {
        HWND h = Make("BUTTON", style);
        auto* pButton = qobject_cast<QAbstractButton*>(WidgetFromHandle(h));
        ASSERT_NE(pButton, nullptr);
        int nClicks = 0;
        QObject::connect(pButton, &QAbstractButton::clicked, [&nClicks]() { ++nClicks; });
        SendMessageA(h, BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_EQ(SendMessageA(h, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
        EXPECT_TRUE(pButton->isChecked());
        SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
        EXPECT_EQ(SendMessageA(h, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
        EXPECT_EQ(nClicks, 0) << "style " << style;
    }
}

// One mouse click: the style, the mark set by message before it, and the mark expected after it.
struct ClickCase {
    const char* name;
    DWORD style;
    bool bCheckedBefore;
    bool bCheckedAfter;
};

class ClickStateTest : public ControlFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickStateTest, MouseClickChangesTheMarkAsThePlatformDoes) {
    const ClickCase& c = GetParam();
    HWND h = Make("BUTTON", c.style);
    SendMessageA(h, BM_SETCHECK, c.bCheckedBefore ? BST_CHECKED : BST_UNCHECKED, 0);
    auto* pButton = qobject_cast<QAbstractButton*>(WidgetFromHandle(h));
    // A press near the left edge at half height, inside the button.
    QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(5, pButton->height() / 2));
    EXPECT_EQ(SendMessageA(h, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED),
              c.bCheckedAfter);
}

// Plain styles keep their mark on a click and only the auto styles change it; an auto radio never
// unchecks itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClickStateTest,
    ::testing::Values(ClickCase{"AutoCheckOn", BS_AUTOCHECKBOX, false, true},
                      ClickCase{"AutoCheckOff", BS_AUTOCHECKBOX, true, false},
                      ClickCase{"AutoRadioOn", BS_AUTORADIOBUTTON, false, true},
                      // A Qt radio outside an exclusive group would toggle off here.
                      ClickCase{"AutoRadioStaysOn", BS_AUTORADIOBUTTON, true, true},
                      ClickCase{"PlainCheckKeeps", BS_CHECKBOX, false, false},
                      ClickCase{"PlainRadioKeeps", BS_RADIOBUTTON, false, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// Each call through the attached CButton must reach the spy as one message, in call order, with
// the control's handle and the id 1010 given to Make.
TEST_F(ControlFixture, SpySeesShowEnableAndTextOfAControl) {
    HWND h = Make("BUTTON", BS_AUTOCHECKBOX, 1010);
    CButton box;
    ASSERT_TRUE(box.Attach(h));
    SpyOn();
    box.ShowWindow(SW_HIDE);
    box.EnableWindow(FALSE);
    box.SetWindowText("schreiben");
    ASSERT_EQ(m_seen.size(), 3u);
    EXPECT_EQ(m_seen[0].message, WM_SHOWWINDOW);
    EXPECT_EQ(m_seen[0].wParam, static_cast<WPARAM>(SW_HIDE));
    EXPECT_EQ(m_seen[1].message, WM_ENABLE);
    EXPECT_EQ(m_seen[1].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(m_seen[2].message, WM_SETTEXT);
    EXPECT_STREQ(reinterpret_cast<LPCSTR>(m_seen[2].lParam), "schreiben");
    for (const SpiedMessage& m : m_seen) {
        EXPECT_EQ(m.hWnd, h);
        EXPECT_EQ(m.nCtrlId, 1010);
    }
    QWidget* w = WidgetFromHandle(h);
    // The state follows at once: hidden, disabled, and the button's label set.
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(box.IsWindowEnabled());
    EXPECT_EQ(qobject_cast<QAbstractButton*>(w)->text(), QStringLiteral("schreiben"));
    EXPECT_FALSE(box.ShowWindow(SW_SHOW)) << "it was hidden before";
    EXPECT_TRUE(box.EnableWindow(TRUE)) << "it was disabled before";
    box.Detach();
}

TEST_F(ControlFixture, StaleHandleNamesNothing) {
    // Made outside Make so that TearDown does not destroy it a second time.
    HWND h = CreateTestControl("BUTTON", 5, TRUE, BS_AUTOCHECKBOX);
    CButton button;
    ASSERT_TRUE(button.Attach(h));
    DestroyTestControl(h);
    EXPECT_FALSE(IsWindow(h));
    // Destroying the window unbinds the attached object; a message to the dead handle answers 0,
    // and the handle maps to no widget.
    EXPECT_EQ(button.m_hWnd, nullptr);
    EXPECT_EQ(SendMessageA(h, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(WidgetFromHandle(h), nullptr);
    // A new control never gets the old handle.
    HWND h2 = Make("BUTTON", BS_AUTOCHECKBOX);
    EXPECT_NE(h2, h);
}

} // namespace

namespace {

// The panel's file-name field is read-only; a writable field behaves alike.
class EditStartTest : public ControlFixture, public ::testing::WithParamInterface<DWORD> {};

TEST_P(EditStartTest, NewTextLongerThanTheFieldShowsItsBeginning) {
    // The parameter adds either read-only plus lowercase or no style; the border and automatic
    // horizontal scrolling are common to both.
    HWND h = Make("EDIT", GetParam() | WS_BORDER | ES_AUTOHSCROLL);
    auto* pEdit = qobject_cast<QLineEdit*>(WidgetFromHandle(h));
    ASSERT_NE(pEdit, nullptr);
    pEdit->resize(120, pEdit->sizeHint().height());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pEdit)); // painted from now on
    // The path grows to 18 + 12 × 12 + 8 = 170 characters, far wider than the 120-pixel field; the
    // second round makes it 174.
    std::string path = "/home/anna/bilder/";
    for (int i = 0; i < 12; ++i)
        path += "unterordner/";
    path += "bild.bin";
    for (int round = 0; round < 2; ++round) { // a second text does not start where the first ended
        ASSERT_TRUE(SetWindowTextA(h, path.c_str()));
        pEdit->repaint(); // the view's offset follows the caret when the field is painted
        // Guards the premise: if the text fit, its start would show anyway.
        EXPECT_GT(QFontMetrics(pEdit->font()).horizontalAdvance(pEdit->text()), pEdit->width());
        // One eighth of the way in, the position divided by 4 must be 0, that is, one of the first
        // four characters.
        EXPECT_EQ(pEdit->cursorPositionAt(QPoint(pEdit->width() / 8, pEdit->height() / 2)) / 4, 0)
            << "the field's left part shows the text's first characters";
        path += ".neu";
    }
}

// The path is all lowercase, so ES_LOWERCASE leaves it unchanged and both parameters compare the
// same text.
INSTANTIATE_TEST_SUITE_P(ReadOnlyAndWritable, EditStartTest,
                         ::testing::Values(DWORD{ES_READONLY | ES_LOWERCASE}, DWORD{0}));

} // namespace
