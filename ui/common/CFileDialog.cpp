// What a file dialog does the same on every windowing platform: what it is asked for
// and what it chose. Running it (DoModal) is each binding's.
#include "ui/CFileDialog.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt), m_strFileName(lpszFileName),
      m_dwFlags(dwFlags), m_strFilter(lpszFilter), m_pParentWnd(pParentWnd) {}

CFileDialog::~CFileDialog() = default;

CString CFileDialog::GetPathName() const {
    return m_strPathName;
}
