// A temporary file in the user's temporary folder, held open for this process alone.
//
// Deleting on close (FILE_FLAG_DELETE_ON_CLOSE) would leave nothing even when the
// process is killed, but it asks for delete access, and then every other open of the
// file has to share deleting: the code that reads it opens it the usual way (sharing
// reading and writing only) and would be refused. So the file is removed by Close, and
// what a process that could not close its file left is removed by the next Create.
#include "kernel/CTemporaryFile.h"

#include <string>
#include <windows.h>

namespace {

const char FILE_PATTERN[] = "korvanto-*.tmp";

std::string TemporaryFolder() {
    char buffer[MAX_PATH + 1];
    const DWORD nLength = GetTempPathA(sizeof buffer, buffer);
    if (nLength == 0 || nLength >= sizeof buffer)
        return std::string();
    return std::string(buffer, nLength);
}

// Files of runs that ended without removing theirs. A live run holds its file without
// sharing deletion, so its file stays.
void RemoveLeftovers(const std::string& strFolder) {
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA((strFolder + FILE_PATTERN).c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        DeleteFileA((strFolder + data.cFileName).c_str());
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
}

} // namespace

CTemporaryFile::~CTemporaryFile() {
    Close();
}

BOOL CTemporaryFile::Create(const BYTE* pData, DWORD nSize) {
    Close();
    const std::string strFolder = TemporaryFolder();
    if (strFolder.empty())
        return FALSE;
    RemoveLeftovers(strFolder);
    static unsigned s_nCreated = 0;
    std::string strPath;
    HANDLE hFile = INVALID_HANDLE_VALUE;
    while (hFile == INVALID_HANDLE_VALUE) {
        strPath = strFolder + "korvanto-" + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(++s_nCreated) + ".tmp";
        hFile = CreateFileA(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
        if (hFile == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return FALSE;
    }
    m_hFile = hFile;
    m_strPath = strPath;
    DWORD nWritten = 0;
    if (!WriteFile(hFile, pData, nSize, &nWritten, nullptr) || nWritten != nSize) {
        const DWORD dwError = nWritten != nSize && GetLastError() == ERROR_SUCCESS
                                  ? ERROR_WRITE_FAULT
                                  : GetLastError();
        Close();
        SetLastError(dwError);
        return FALSE;
    }
    return TRUE;
}

void CTemporaryFile::Close() {
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        DeleteFileA(m_strPath.c_str());
    }
    m_hFile = INVALID_HANDLE_VALUE;
    m_strPath.clear();
}
