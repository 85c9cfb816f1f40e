// A modal dialog on Qt: built from its template by the binding and run by its own loop
// with the owner disabled (the rest of CDialog is ui/common/CDialog.cpp).
#include "ui/CDialog.h"

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include "ui/qt/DialogBuilder.h"
#include "ui/qt/Modal.h"
#include "ui/qt/Window.h"

using namespace ui_internal;

struct CDialog::ModalState {
    QEventLoop loop;
    bool bEnded = false;
    int nResult = -1;
    OwnerDisabler* pDisabler = nullptr;
};

namespace {

// The first control with a tab stop that can take the focus.
void FocusFirstTabStop(HWND hDlg) {
    Window* pDialog = FindWindowRecord(hDlg);
    for (HWND hChild : pDialog->children) {
        Window* c = FindWindowRecord(hChild);
        if (c && (c->dwStyle & WS_TABSTOP) && !(c->widget->isHidden()) &&
            c->widget->isEnabledTo(pDialog->widget)) {
            c->widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

INT_PTR CDialog::DoModal() {
    const DialogTemplate* pTemplate = FindDialogTemplate(m_nIDTemplate);
    if (!pTemplate || m_pModal)
        return -1;
    HWND hOwner = OwnerWindow();
    ActivationKeeper activation;
    OwnerDisabler disabler(hOwner);
    HWND hDlg = BuildDialog(*pTemplate, hOwner);
    Attach(hDlg);
    QPointer<QWidget> pWindow = FindWindowRecord(hDlg)->widget.data();
    QPoint builtAt = pWindow->pos();
    ModalState state;
    state.pDisabler = &disabler;
    m_pModal = &state;
    if (OnInitDialog() && IsWindow(hDlg))
        FocusFirstTabStop(hDlg);
    if (!state.bEnded && IsWindow(hDlg)) {
        // A template without WS_VISIBLE creates the dialog hidden; the framework then
        // centres it over its owner, unless the dialog has placed or shown itself.
        if (!(pTemplate->dwStyle & WS_VISIBLE) && !pWindow->isVisible() &&
            pWindow->pos() == builtAt)
            CentreOver(pWindow, hOwner);
        pWindow->show();
        pWindow->raise();
        pWindow->activateWindow();
        state.loop.exec();
    }
    m_pModal = nullptr;
    disabler.Release();
    activation.Restore(pWindow);
    DestroyWindowAndRecord(hDlg); // unbinds this object and every bound control
    return state.nResult;
}

void CDialog::EndDialog(int nResult) {
    if (!m_pModal)
        return;
    m_pModal->nResult = nResult;
    m_pModal->bEnded = true;
    // The dialog goes out of sight and its owner is usable again at once; the window
    // itself goes when the dialog's loop returns.
    if (Window* w = FindWindowRecord(m_hWnd))
        w->widget->hide();
    m_pModal->pDisabler->Release();
    m_pModal->loop.quit();
}
