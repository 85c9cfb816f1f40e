// MessageBoxA: a real box, shown non-modal and run by its own loop.
#include <QAbstractButton>
#include <QMessageBox>

#include "ui/WinUser.h"
#include "ui/qt/Modal.h"
#include "ui/qt/Seams.h"
#include "ui/qt/Window.h"

using namespace ui_internal;

namespace {

// Icon kinds not listed give no icon.
QMessageBox::Icon IconFor(UINT uType) {
    switch (uType & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// MB_OK and any kind not listed give a single OK button.
QMessageBox::StandardButtons ButtonsFor(UINT uType) {
    switch (uType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

// A button with no platform id counts as Cancel.
int IdFor(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

} // namespace

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    // The box is owned by the owner's top-level window, and that window is disabled and
    // re-enabled.
    HWND hOwner = TopLevelOf(hWnd);
    CString text(lpText);
    CString caption(lpCaption ? lpCaption : "Fehler");
    QMessageBox box(IconFor(uType), ToQString(caption), ToQString(text), ButtonsFor(uType));
    // The text is shown as it stands: no markup, whatever a file name holds.
    box.setTextFormat(Qt::PlainText);
    // Escape is bound only where a Cancel button exists.
    if ((uType & MB_TYPEMASK) == MB_OKCANCEL || (uType & MB_TYPEMASK) == MB_YESNOCANCEL ||
        (uType & MB_TYPEMASK) == MB_RETRYCANCEL)
        box.setEscapeButton(QMessageBox::Cancel);
    SetTransientOwner(&box, hOwner);
    box.adjustSize();
    CentreOver(&box, hOwner);
    ActivationKeeper activation;
    // The owner is disabled after the active window is recorded, so the record still holds the
    // window that was active before.
    OwnerDisabler disabler(hOwner);

    int nResult = IDOK;
    auto responder = CurrentBoxResponder();
    std::function<void()> onOpen;
    if (responder) {
        // The test responder runs from inside the box's loop. Its answer replaces any click, and
        // done(0) ends the loop.
        onOpen = [&]() {
            nResult = responder(BoxCall{hOwner, text, caption, uType});
            box.done(0);
        };
    }
    RunDialogLoop(box, onOpen);
    // The owner is re-enabled before activation is restored, because Restore leaves a disabled
    // window alone.
    disabler.Release();
    activation.Restore(&box);
    if (!responder) {
        QAbstractButton* pClicked = box.clickedButton();
        // With no clicked button, for example when the box was closed without one, an OK-only box
        // gives IDOK and every other kind gives IDCANCEL.
        nResult = pClicked ? IdFor(box.standardButton(pClicked))
                           : ((uType & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL);
    }
    return nResult;
}
