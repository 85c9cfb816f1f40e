// The image file that write or verify is to send, as its job is to read it. A record
// file (Intel HEX, S-records: told by what it holds, as korvanto-cli tells them) is read
// and converted in memory, and the job reads the image that the records describe - raw
// bytes from address 0, which is what the device takes: the characters of the records
// would be programmed as they stand. A broken record file is refused in a box that names
// the file and the line, and so is a name that the system opens as a device (Windows'
// NUL, COM1 ...); the job is not run then. Any other file, and one that cannot be read,
// goes to the job as it is: the job opens and reads it, and reports what it cannot open.
#pragma once

#include "kernel/CString.h"
#include "kernel/CTemporaryFile.h"
#include "kernel/WinTypes.h"

class CImageForJob {
public:
    explicit CImageForJob(const CString& strImagePath);

    BOOL m_bReady = FALSE; // the job may run; FALSE: refused, the box was shown
    CString m_strJobPath;  // the path the job is to open

private:
    void Refuse(const CString& strText);

    CTemporaryFile m_converted; // the records' image, as long as the job needs it
};
