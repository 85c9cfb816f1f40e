// A file that holds bytes the program made, for as long as it needs them, and that the
// file functions open by its path like any other (CreateFileA, GetFileSize, ReadFile):
// code that reads a file can be handed such bytes as they are. Nothing of it is left
// behind once it is closed, its object ends or the program ends, whichever way:
//   - Linux: a file in memory (memfd_create; where the system has none, an unnamed file
//     in the temporary folder), reached as /proc/self/fd/N. It has no name in any
//     folder; the system frees it with the process, also when a signal ends it.
//   - Windows: a file in the user's temporary folder, marked temporary (the system keeps
//     it in memory as far as it can), open for this process only, removed when closed
//     (the code that reads it has closed its own handle by then). What a run
//     ended by the system (killed, its console closed) had to leave, the next Create of
//     any run removes: a live run's file cannot be removed while the run holds it.
#pragma once

#include <string>

#include "kernel/WinTypes.h"

class CTemporaryFile {
public:
    CTemporaryFile() = default;
    ~CTemporaryFile();
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    // A new file with these bytes (an earlier one of this object is closed first). FALSE
    // with the thread's last error set when the system gives none.
    BOOL Create(const BYTE* pData, DWORD nSize);
    // The path that opens it; empty while there is none.
    const std::string& Path() const { return m_strPath; }
    void Close();

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    std::string m_strPath;
};
