// A template becomes the widgets it describes: order, kinds, texts, states, pixel
// rectangles from dialog units, the window's frame and font.
#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "res/DialogTemplate.h"
#include "res/resource.h"
#include "ui/testing/TestSeams.h"
#include "ui/qt/DialogBuilder.h"
#include "ui/testing/QtAccess.h"

// The templates name their OK buttons IDC_OK; the dialogs end with the platform's IDOK.
static_assert(IDC_OK == IDOK, "the templates' OK buttons must carry IDOK");

namespace {

// One conversion: a rectangle in dialog units and the pixel rectangle DialogUnitsToPixels must
// give for it with base units 6 x 13.
struct UnitCase {
    int x, y, cx, cy;
    QRect expected;
};

class DialogUnitTest : public ::testing::TestWithParam<UnitCase> {};

// Base units 6 x 13: x and width in quarters of 6, y and height in eighths of 13,
// each rounded to the nearest pixel, halves up.
TEST_P(DialogUnitTest, ConvertsEachValueOnItsOwn) {
    const UnitCase& c = GetParam();
    QRect r = ui_internal::DialogUnitsToPixels({6, 13}, c.x, c.y, c.cx, c.cy);
    EXPECT_EQ(r, c.expected);
}

// Worked example: 135 x 6 / 4 = 202.5 rounds up to 203; 55 x 13 / 8 = 89.375 gives 89; 95 x 6 / 4
// = 142.5 gives 143; 40 x 13 / 8 = 65 exactly. Negative positions round to the nearest pixel too:
// -3 x 13 / 8 = -4.875 gives -5.
INSTANTIATE_TEST_SUITE_P(Cases, DialogUnitTest,
                         ::testing::Values(UnitCase{135, 55, 95, 40, QRect(203, 89, 143, 65)},
                                           UnitCase{5, 125, 225, 15, QRect(8, 203, 338, 24)},
                                           UnitCase{0, 0, 237, 141, QRect(0, 0, 356, 229)},
                                           UnitCase{1, 1, 1, 1, QRect(2, 2, 2, 2)},
                                           UnitCase{-2, -3, 0, 0, QRect(-3, -5, 0, 0)}));

TEST(DialogFontTest, MissingTemplateFontFallsBackToTheDesktopSansSerifAtItsSize) {
    const DialogTemplate* t = FindDialogTemplate(IDD_PANEL);
    ASSERT_NE(t, nullptr);
    // The test relies on no family of that name being installed, so that DialogFontOf has to take
    // its fallback path.
    ASSERT_FALSE(QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif")));
    QFont font = ui_internal::DialogFontOf(*t);
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // The fallback takes the desktop's general family but keeps the template's point size, 8.
    EXPECT_EQ(font.pointSize(), 8);
}

// What each control of the panel's template should become.
struct ControlExpectation {
    // The control ID as GetDlgCtrlID reports it; the static version label has -1.
    int nID;
    const char* pszKind; // Qt class of the widget
    // nullptr skips the text check. The progress bar uses it, since TextOf has nothing to read
    // there.
    const char* pszText;
    bool bVisible;
    bool bEnabled;
    // Whether Qt::TabFocus is part of the widget's focus policy. The radio buttons, the progress
    // bar and the label lack it.
    bool bTabStop;
    int x, y, cx, cy; // dialog units
};

// Rows must stay in template creation order, because row i is paired with the window's i-th direct
// child. The 17 rows match the count asserted below.
const ControlExpectation kPanel[] = {
    {1012, "QPushButton", "ausführen", true, true, true, 135, 55, 95, 40},
    {1, "QPushButton", "beenden", true, true, true, 135, 100, 95, 20},
    {1013, "QPushButton", "Datei auswählen", true, true, true, 135, 30, 95, 20},
    {1015, "QPushButton", "Info", true, true, true, 135, 5, 95, 19},
    {1018, "QRadioButton", "COM1", true, true, false, 75, 15, 55, 10},
    {1020, "QRadioButton", "COM2", true, true, false, 75, 30, 55, 10},
    {1019, "QRadioButton", "COM3", true, true, false, 75, 45, 55, 10},
    {1021, "QRadioButton", "COM4", true, true, false, 75, 60, 55, 10},
    {1009, "QCheckBox", "löschen", true, true, true, 5, 15, 60, 10},
    {1010, "QCheckBox", "schreiben", true, false, true, 5, 30, 60, 10},
    {1011, "QCheckBox", "vergleichen", true, false, true, 5, 45, 60, 8},
    {1014, "QLineEdit", "", true, true, true, 5, 125, 225, 15},
    {1008, "QProgressBar", nullptr, false, true, false, 5, 105, 125, 10},
    {-1, "QLabel", "Version 1.0, Januar '99", true, true, false, 5, 0, 90, 10},
    {1022, "QCheckBox", "Übertragungstest", true, true, true, 5, 90, 101, 10},
    {1023, "QCheckBox", "Schreibschutz", true, true, true, 5, 60, 61, 10},
    {1024, "QCheckBox", "Leer-Test", true, true, true, 5, 75, 65, 10},
};

// Reads the shown text of the widget kinds that carry one. QAbstractButton covers push buttons,
// radio buttons and check boxes; any other kind gives an empty string.
QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    return QString();
}

// Rounds v x base / div to the nearest integer, halves up, in integer arithmetic. Round(237, 6, 4)
// = 2848 / 8 = 356 and Round(141, 13, 8) = 3674 / 16 = 229. Integer division truncates toward
// zero, so the rounding holds for non-negative v, which every panel value is.
int Round(int v, int base, int div) {
    return (2 * v * base + div) / (2 * div);
}

TEST(PanelTemplateTest, BuildsEveryControlInTemplateOrderWithItsStates) {
    ProbeDialog dlg(IDD_PANEL);
    RunModal(dlg, [&]() {
        QWidget* pWindow = WidgetFromHandle(dlg.m_hWnd);
        ASSERT_NE(pWindow, nullptr);
        EXPECT_EQ(pWindow->windowTitle(), QStringLiteral("Steuerung Programmiergerät"));
        // Dialog base units of the font actually used, as the platform defines them.
        QFontMetrics fm(pWindow->font());
        // The 52 letters' advance divided by 26 is twice the average letter width, and adding 1
        // before halving rounds it. For example, an advance of 312 gives 12, then 6.
        int bx = (fm.horizontalAdvance(
                      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                      26 +
                  1) /
                 2;
        // The vertical base unit is the font's full line height.
        int by = fm.height();
        EXPECT_EQ(pWindow->size(), QSize(Round(237, bx, 4), Round(141, by, 8)));

        // Controls are the window's children in creation (template) order.
        QList<QWidget*> children =
            pWindow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(children.size(), 17);
        for (int i = 0; i < 17; ++i) {
            const ControlExpectation& e = kPanel[i];
            QWidget* w = children[i];
            SCOPED_TRACE(testing::Message() << "row " << i + 1 << " id " << e.nID);
            HWND h = HandleFromWidget(w);
            EXPECT_EQ(GetDlgCtrlID(h), e.nID);
            EXPECT_STREQ(w->metaObject()->className(), e.pszKind);
            if (e.pszText) {
                EXPECT_EQ(TextOf(w), QString::fromUtf8(e.pszText));
            }
            EXPECT_EQ(w->isVisible(), e.bVisible);
            EXPECT_EQ(w->isEnabled(), e.bEnabled);
            EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, e.bTabStop);
            EXPECT_EQ(w->geometry(), QRect(Round(e.x, bx, 4), Round(e.y, by, 8), Round(e.cx, bx, 4),
                                           Round(e.cy, by, 8)));
        }
        // children[0] is 1012, the default button. children[1], the button with ID 1 (IDOK), must
        // not be the default.
        auto* pExecute = qobject_cast<QPushButton*>(children[0]);
        EXPECT_TRUE(pExecute->isDefault());
        EXPECT_FALSE(qobject_cast<QPushButton*>(children[1])->isDefault());
        // Index 11 is the 1014 edit and index 12 the 1008 progress bar, so reordering kPanel means
        // changing these indexes too.
        auto* pEdit = qobject_cast<QLineEdit*>(children[11]);
        EXPECT_TRUE(pEdit->isReadOnly());
        EXPECT_TRUE(pEdit->hasFrame());
        EXPECT_FALSE(qobject_cast<QProgressBar*>(children[12])->isTextVisible());
        // Focus went to the first tab stop, "ausführen".
        EXPECT_EQ(pWindow->focusWidget(), children[0]);
    });
}

TEST(PanelTemplateTest, TabOrderIsTemplateOrderOfTheTabStops) {
    ProbeDialog dlg(IDD_PANEL);
    RunModal(dlg, [&]() {
        QWidget* pWindow = WidgetFromHandle(dlg.m_hWnd);
        // Write and verify are disabled, the progress bar and statics take no focus and
        // the radios have no tab stop: the chain is the rest, in template order.
        const int expected[] = {1012, 1, 1013, 1015, 1009, 1014, 1022, 1023, 1024, 1012};
        for (int nID : expected) {
            QWidget* w = pWindow->focusWidget();
            EXPECT_EQ(GetDlgCtrlID(HandleFromWidget(w)), nID);
            QTest::keyClick(w, Qt::Key_Tab);
        }
    });
}

TEST(PanelTemplateTest, WindowFrameHasCloseBoxButNoMinimizeMaximizeOrSizing) {
    ProbeDialog dlg(IDD_PANEL);
    RunModal(dlg, [&]() {
        QWidget* pWindow = WidgetFromHandle(dlg.m_hWnd);
        Qt::WindowFlags f = pWindow->windowFlags();
        EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(f & Qt::WindowSystemMenuHint);
        EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
        // Equal minimum and maximum sizes show that the frame cannot be resized.
        EXPECT_EQ(pWindow->minimumSize(), pWindow->maximumSize());
        // Its own task-bar entry: a normal window, not a dialog.
        EXPECT_EQ(pWindow->windowType(), Qt::Window);
    });
}

TEST(PanelTemplateTest, MissingTemplateGivesMinusOne) {
    // No template has ID 4711: DoModal returns -1 without creating a window, so m_hWnd stays null.
    ProbeDialog dlg(4711);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

struct StaticTextCase {
    DWORD dwStyle;
    const char* pszText;
    const char* pszShown;
};

class StaticTextTest : public ::testing::TestWithParam<StaticTextCase> {};

TEST_P(StaticTextTest, PrefixProcessingUnlessNoPrefix) {
    const StaticTextCase& c = GetParam();
    HWND h = CreateTestControl("STATIC", -1, TRUE, c.dwStyle);
    SetWindowTextA(h, c.pszText);
    auto* pLabel = qobject_cast<QLabel*>(WidgetFromHandle(h));
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->text(), QString::fromUtf8(c.pszShown));
    // Plain text format keeps "<b>fett</b>" from being rendered as markup.
    EXPECT_EQ(pLabel->textFormat(), Qt::PlainText);
    char buffer[64];
    GetWindowTextA(h, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.pszText) << "the window's text keeps what was set";
    DestroyTestControl(h);
}

// Without SS_NOPREFIX, "&&" shows as one "&", a single "&" before a letter is dropped, and a
// trailing "&" disappears. With SS_NOPREFIX the text is shown unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, StaticTextTest,
                         ::testing::Values(StaticTextCase{SS_NOPREFIX, "Korvanto & Co",
                                                          "Korvanto & Co"},
                                           StaticTextCase{SS_NOPREFIX, "A&&B", "A&&B"},
                                           StaticTextCase{SS_LEFT, "A&&B", "A&B"},
                                           StaticTextCase{SS_LEFT, "&Datei", "Datei"},
                                           StaticTextCase{SS_LEFT, "<b>fett</b>", "<b>fett</b>"},
                                           StaticTextCase{SS_LEFT, "Ende&", "Ende"}));

TEST(EditTest, LowerCaseEditShowsSetAndTypedTextInLowerCase) {
    // ES_LOWERCASE applies both to text set through SetWindowTextA and to text inserted later,
    // non-ASCII letters such as Ä included.
    HWND h = CreateTestControl("EDIT", 1014, TRUE, ES_LOWERCASE | ES_AUTOHSCROLL);
    SetWindowTextA(h, "C:\\Daten\\ÄPFEL.BIN");
    auto* pEdit = qobject_cast<QLineEdit*>(WidgetFromHandle(h));
    ASSERT_NE(pEdit, nullptr);
    EXPECT_EQ(pEdit->text(), QStringLiteral("c:\\daten\\äpfel.bin"));
    pEdit->clear();
    pEdit->setFocus();
    // insert() goes through the edit's input path: "AbC" ends up as "abc".
    pEdit->insert(QStringLiteral("AbC"));
    EXPECT_EQ(pEdit->text(), QStringLiteral("abc"));
    DestroyTestControl(h);

    // Without ES_LOWERCASE the text keeps its case, and ES_READONLY on its own makes the edit
    // read-only.
    HWND hPlain = CreateTestControl("EDIT", 1, TRUE, ES_READONLY);
    SetWindowTextA(hPlain, "Bild.BIN");
    auto* pPlain = qobject_cast<QLineEdit*>(WidgetFromHandle(hPlain));
    EXPECT_EQ(pPlain->text(), QStringLiteral("Bild.BIN"));
    EXPECT_TRUE(pPlain->isReadOnly());
    DestroyTestControl(hPlain);
}

} // namespace
