// An image named by --write or --verify, as its job sends it on every port. A raw image
// is the file itself; the image read from Intel HEX or S-records reaches the jobs as a
// temporary file that lives as long as the run (CTemporaryFile: in memory where the
// system allows, never left behind).
#pragma once

#include <string>
#include <vector>

#include "cli/CImageReader.h"
#include "kernel/CTemporaryFile.h"

struct CCliImage {
    std::string strSource; // the file as the user named it
    std::string strSend;   // the file the job reads: the source, or converted's
    CImageReader::Format eFormat = CImageReader::Format::Raw;
    DWORD nSize = 0;          // the bytes sent after the frame
    std::vector<BYTE> bytes;  // those bytes, as read and checked
    CTemporaryFile converted; // the image read from records
};
