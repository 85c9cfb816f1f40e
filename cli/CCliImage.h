// An image named by --write or --verify, as its job sends it on every port: the bytes
// read and checked once (CImageReader), held as a temporary file that lives as long as
// the run (CTemporaryFile: in memory where the system allows, never left behind), which
// the job reads in place of the file the user named. A file changed or replaced while
// the run goes on changes nothing that is sent.
#pragma once

#include <string>
#include <vector>

#include "cli/CImageReader.h"
#include "kernel/CTemporaryFile.h"

struct CCliImage {
    std::string strSource; // the file as the user named it
    CImageReader::Format eFormat = CImageReader::Format::Raw;
    DWORD nSize = 0;         // the bytes sent after the frame
    std::vector<BYTE> bytes; // those bytes, as read and checked (and numbered)
    CTemporaryFile held;     // the same bytes as a file, which the job reads
};
