/*
 * Builds a dialog from its template: the font decides the dialog base units, and each rectangle in
 * dialog units is scaled from them with MulDiv. BuildDialog registers the top-level DialogWidget
 * first, sets its font and caption, then sizes it. It then creates the controls in template order,
 * links their tab order and hands each to the widget for arrow-key handling. Finally it stacks the
 * dialog over its owner and positions it, leaving it hidden. The font is set before the controls
 * are created, so the controls, as Qt children, inherit it.
 */
#include "ui/qt/DialogBuilder.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "ui/qt/Controls.h"
#include "ui/qt/DialogWidget.h"
#include "ui/qt/Modal.h"
#include "ui/qt/Window.h"

namespace ui_internal {

// A zero divisor gives -1 instead of dividing. The product is formed in 64 bits so it cannot
// overflow. Rounding adds half the divisor to the magnitude: MulDiv(7, 6, 4) gives p = 42 and q =
// (42 + 2) / 4 = 11, and MulDiv(-7, 6, 4) gives -11 because the signs differ.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    long long p = static_cast<long long>(a) * b;
    long long q = (std::llabs(p) + std::llabs(static_cast<long long>(c)) / 2) / std::llabs(c);
    return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

// width / 26 is twice the average over the 52 letters; adding 1 and halving rounds it. For
// example, a width of 364 gives 364 / 26 = 14, then (14 + 1) / 2 = 7.
DialogBaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogBaseUnits{(width / 26 + 1) / 2, fm.height()};
}

// With base units 7 x 16, x = 10 becomes MulDiv(10, 7, 4) = 18 pixels, and y = 8 becomes MulDiv(8,
// 16, 8) = 16 pixels.
QRect DialogUnitsToPixels(const DialogBaseUnits& u, int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, u.cx, 4), MulDiv(y, u.cy, 8), MulDiv(cx, u.cx, 4), MulDiv(cy, u.cy, 8));
}

QFont DialogFontOf(const DialogTemplate& t) {
    QString family = QString::fromUtf8(t.lpszTypeFace ? t.lpszTypeFace : "");
    QFont font;
    // The family and the point size apply only with DS_SETFONT, while weight and italic apply in
    // every case. A missing or unknown family falls back to the system's general font.
    if ((t.dwStyle & DS_SETFONT) && !family.isEmpty() && QFontDatabase::hasFamily(family))
        font = QFont(family);
    else
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if ((t.dwStyle & DS_SETFONT) && t.wPointSize > 0)
        font.setPointSize(t.wPointSize);
    if (t.wWeight >= 600)
        font.setBold(true);
    font.setItalic(t.bItalic != FALSE);
    return font;
}

namespace {

Qt::WindowFlags FlagsFor(const DialogTemplate& t, HWND hOwner) {
    // The dialog is a Qt::Window (its own taskbar entry) when it asks for WS_EX_APPWINDOW or has
    // no owner, otherwise a Qt::Dialog. CustomizeWindowHint means only the hints added below
    // appear on the frame.
    Qt::WindowFlags flags = (t.dwExStyle & WS_EX_APPWINDOW) || !hOwner ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    // Both bits of WS_CAPTION must be set, not just one of them.
    bool bCaption = (t.dwStyle & WS_CAPTION) == WS_CAPTION;
    if (bCaption)
        flags |= Qt::WindowTitleHint;
    if (t.dwStyle & WS_SYSMENU) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // With a caption these bits are the minimize and maximize boxes.
        if (bCaption && (t.dwStyle & WS_MINIMIZEBOX))
            flags |= Qt::WindowMinimizeButtonHint;
        if (bCaption && (t.dwStyle & WS_MAXIMIZEBOX))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

void Position(QWidget* pWindow, const DialogTemplate& t, const QRect& r, HWND hOwner) {
    // DS_CENTER overrides the template's x and y.
    if (t.dwStyle & DS_CENTER) {
        CentreOver(pWindow, hOwner);
        return;
    }
    // The template position is an offset from the owner's top-level window, or from the primary
    // screen's work area when there is no owner.
    QPoint origin(0, 0);
    if (Window* pOwner = FindWindowRecord(hOwner))
        origin = pOwner->widget->window()->geometry().topLeft();
    else if (QScreen* pScreen = QGuiApplication::primaryScreen())
        origin = pScreen->availableGeometry().topLeft();
    pWindow->move(origin + r.topLeft());
}

void BuildControls(DialogWidget* pWindow, HWND hDlg, const DialogTemplate& t,
                   const DialogBaseUnits& units) {
    QWidget* pPrevFocusable = nullptr;
    // The record looked up for each new control is assumed to exist: CreateControl's handle is not
    // checked.
    for (int i = 0; i < t.nItems; ++i) {
        const DialogItemTemplate& item = t.pItems[i];
        // A nonzero text resource is taken as an icon id and handed to the control along with its
        // text.
        HICON hIcon = item.nTextResource ? LoadIconA(nullptr, item.nTextResource) : nullptr;
        HWND hCtrl = CreateControl(pWindow, hDlg, item.lpszClass, item.dwStyle, item.dwExStyle,
                                   item.nID, item.lpszText ? item.lpszText : "", hIcon);
        QWidget* p = FindWindowRecord(hCtrl)->widget;
        QRect r = DialogUnitsToPixels(units, item.x, item.y, item.cx, item.cy);
        bool bIcon = KindFromClass(item.lpszClass, item.dwStyle) == WindowKind::Static &&
                     (item.dwStyle & SS_TYPEMASK) == SS_ICON;
        if (bIcon && hIcon) // an icon control takes the icon's size
            r.setSize(QSize(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
        p->setGeometry(r);
        pWindow->WatchControl(p);
        // Only controls that accept tab focus are chained, each after the previous one, so the tab
        // order is the template order.
        if (p->focusPolicy() & Qt::TabFocus) {
            if (pPrevFocusable)
                QWidget::setTabOrder(pPrevFocusable, p);
            pPrevFocusable = p;
        }
    }
}

} // namespace

HWND BuildDialog(const DialogTemplate& t, HWND hOwner) {
    // The handle is registered before SetHandle, and the widget has no m_hWnd until that call.
    auto* pWindow = new DialogWidget(FlagsFor(t, hOwner));
    HWND hDlg = RegisterWindow(pWindow, WindowKind::Dialog, 0, t.dwStyle, t.dwExStyle, nullptr);
    pWindow->SetHandle(hDlg);
    QFont font = DialogFontOf(t);
    pWindow->setFont(font);
    DialogBaseUnits units = BaseUnitsOf(font);
    ApplyWindowText(*FindWindowRecord(hDlg), t.lpszCaption ? t.lpszCaption : "");
    QRect r = DialogUnitsToPixels(units, t.x, t.y, t.cx, t.cy);
    // The template's size is the client area; only a sizing border lets the user change it.
    if (t.dwStyle & WS_THICKFRAME)
        pWindow->resize(r.size());
    else
        pWindow->setFixedSize(r.size());
    BuildControls(pWindow, hDlg, t, units);
    // The transient owner is set before positioning, so the window is stacked over its owner when
    // it moves.
    SetTransientOwner(pWindow, hOwner);
    Position(pWindow, t, r, hOwner);
    return hDlg;
}

} // namespace ui_internal
