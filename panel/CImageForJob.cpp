#include "panel/CImageForJob.h"

#include "device/SystemText.h"
#include "image/CImageFile.h"
#include "kernel/ErrorApi.h"
#include "ui/WinUser.h"

namespace {

bool IsRecords(CImageFile::Format eFormat) {
    return eFormat == CImageFile::Format::IntelHex || eFormat == CImageFile::Format::SRecord;
}

} // namespace

CImageForJob::CImageForJob(const CString& strImagePath) : m_strJobPath(strImagePath) {
    const CString strFile = CString("„") + strImagePath + "“ ";
    CImageFile file;
    // The panel sends a raw file of any length, so it sends every byte that records give
    // in the 8051's whole address space.
    if (!file.Read(static_cast<LPCSTR>(strImagePath), CImageMemory::ADDRESS_SPACE)) {
        // What cannot be opened or read, the job reports as it opens it.
        if (file.m_dwError != 0)
            m_bReady = TRUE;
        else
            Refuse(strFile + file.m_strFault.c_str());
        return;
    }
    if (!IsRecords(file.m_eFormat)) {
        m_bReady = TRUE;
        return;
    }
    if (!m_converted.Create(file.m_bytes.data(), static_cast<DWORD>(file.m_bytes.size()))) {
        Refuse(strFile + "(" + CImageFile::FormatName(file.m_eFormat) +
               "): das gelesene Abbild lässt sich nicht ablegen.\n" + SystemText(GetLastError()));
        return;
    }
    m_strJobPath = m_converted.Path().c_str();
    m_bReady = TRUE;
}

// As the jobs' own reports: no owner window, so the panel stays usable meanwhile.
void CImageForJob::Refuse(const CString& strText) {
    MessageBoxA(nullptr, strText + "\nEs wurde nichts gesendet.", "Schwerer Fehler",
                MB_OK | MB_ICONERROR);
}
