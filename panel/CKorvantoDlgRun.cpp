// The run behind "ausführen".
#include "device/CDeviceLink.h"
#include "panel/CImageForJob.h"
#include "panel/CKorvantoDlg.h"

// Opens the link on the chosen port and performs the ticked actions in the fixed order.
// Each box is read only when its step is due and the image path is copied just before
// write and again just before verify: while an ownerless report is open the user may
// still change them. A record file is converted for its job there (CImageForJob), a
// broken one refused. Job results are not used; a failed job has reported itself.
void CKorvantoDlg::OnExecute() {
    CString strPort = m_strPort;
    CDeviceLink link(strPort);
    if (!link.m_bOpen)
        return;

    if (!IsChecked(m_btnTransferTest) && !IsChecked(m_btnErase) && !IsChecked(m_btnBlankTest) &&
        !IsChecked(m_btnWrite) && !IsChecked(m_btnVerify) && !IsChecked(m_btnLock))
        MessageBox("Es wurden keine Aktionen ausgewählt!", "Schwerer Fehler", MB_ICONERROR);

    m_progress.ShowWindow(SW_SHOW);
    if (IsChecked(m_btnTransferTest))
        link.TransferTest(&m_progress);
    if (IsChecked(m_btnErase))
        link.Erase(&m_progress);
    if (IsChecked(m_btnBlankTest))
        link.BlankTest(&m_progress);
    if (IsChecked(m_btnWrite)) {
        CImageForJob image(m_strImagePath);
        if (image.m_bReady)
            link.Write(&m_progress, image.m_strJobPath);
    }
    if (IsChecked(m_btnVerify)) {
        CImageForJob image(m_strImagePath);
        if (image.m_bReady)
            link.Verify(&m_progress, image.m_strJobPath);
    }
    if (IsChecked(m_btnLock))
        link.WriteLockBits(&m_progress);
    m_progress.ShowWindow(SW_HIDE);
}
