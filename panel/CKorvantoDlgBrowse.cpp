// The file choice behind "Datei auswählen".
#include "panel/CKorvantoDlg.h"
#include "ui/CFileDialog.h"

// The open-file dialog records a path only; the write and verify jobs open the file.
void CKorvantoDlg::OnBrowse() {
    CFileDialog dlgFile(TRUE, ".bin", "*.bin", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        "Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||", this);
    if (dlgFile.DoModal() != IDOK)
        return;
    m_strImagePath = dlgFile.GetPathName();
    m_editFile.SetWindowText(m_strImagePath);
    m_btnWrite.EnableWindow(TRUE);
    m_btnVerify.EnableWindow(TRUE);
    m_btnWrite.SendMessage(BM_SETCHECK, 1);
    m_btnErase.SendMessage(BM_SETCHECK, 1);
    m_btnTransferTest.SendMessage(BM_SETCHECK, 0);
}
