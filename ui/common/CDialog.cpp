// What a dialog does the same on every windowing platform: its message map, its
// owner, the data exchange and the default OK and Cancel. Running it (DoModal,
// EndDialog) is each binding's.
#include "ui/CDialog.h"

#include "ui/common/Owner.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd),
      m_pModal(nullptr) {}

CDialog::~CDialog() = default;

// The parent's window, else the main window's (never the dialog itself).
HWND CDialog::OwnerWindow() const {
    return ui_common::OwnerFor(m_pParentWnd, this);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
