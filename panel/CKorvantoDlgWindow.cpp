// The panel as a window: the Info entry of its system menu, its icon, and the icon it
// shows when minimised.
#include "app/CInfoDlg.h"
#include "panel/CKorvantoDlg.h"
#include "ui/CMenu.h"
#include "ui/CPaintDC.h"
#include "ui/CRect.h"

BOOL CKorvantoDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    CString strInfoMenu;
    strInfoMenu.LoadString(IDS_INFOMENU);
    if (pSysMenu && !strInfoMenu.IsEmpty()) {
        pSysMenu->AppendMenu(MF_SEPARATOR);
        pSysMenu->AppendMenu(MF_STRING, IDM_INFOBOX, strInfoMenu);
    }

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    return TRUE;
}

void CKorvantoDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_INFOBOX)
        OnInfo();
    else
        CDialog::OnSysCommand(nID, lParam);
}

void CKorvantoDlg::OnInfo() {
    CInfoDlg dlgInfo;
    dlgInfo.DoModal();
}

// Minimised, the panel shows its icon centred in the client area.
void CKorvantoDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    int x = (rect.Width() - cxIcon + 1) / 2;
    int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CKorvantoDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}
