/*
 * Reads an image file once into memory and classifies it. Read first refuses a path the system
 * opens as a device and a name the command line changed, then ReadContent loads the file, or only
 * its first bytes when it exceeds CONTENT_LIMIT. An ELF magic at the start settles the format;
 * otherwise ReadRecords lets CRecordReader recognise Intel HEX or S-records and decode them into
 * their image. Each refusal goes through Fault, which stores the German reason and returns false,
 * so every step can end Read with one return.
 */
#include "image/CImageFile.h"

#include <algorithm>

#include "image/CRecordReader.h"
#include "kernel/CommandLine.h"
#include "kernel/ErrorApi.h"
#include "kernel/FileApi.h"
#include "kernel/PortName.h"

namespace {

// Enough bytes for the ELF magic; a file over CONTENT_LIMIT is read only this far.
constexpr DWORD HEAD_SIZE = 4;

// Whether the path reached the program changed from the command line ("--write=NAME" too).
bool ChangedOnTheCommandLine(const std::string& strPath) {
    // Matches the path as a whole argument or as the text after an "=" that ends one: for
    // "--write=a.hex" and "a.hex" the compare starts at 13 − 5 − 1 = 7, where "=a.hex" begins.
    for (const std::string& strArg : CommandLineChangedArguments()) {
        if (strArg == strPath || (strArg.size() > strPath.size() &&
                                  strArg.compare(strArg.size() - strPath.size() - 1,
                                                 std::string::npos, "=" + strPath) == 0))
            return true;
    }
    return false;
}

bool IsElf(const std::vector<BYTE>& bytes) {
    static const BYTE kMagic[HEAD_SIZE] = {0x7F, 'E', 'L', 'F'};
    return bytes.size() >= HEAD_SIZE && std::equal(kMagic, kMagic + HEAD_SIZE, bytes.begin());
}

} // namespace

const char* CImageFile::FormatName(Format eFormat) {
    switch (eFormat) {
    case Format::IntelHex:
        return "Intel HEX";
    case Format::SRecord:
        return "S-Record";
    case Format::Elf:
        return "ELF";
    default:
        return "roh";
    }
}

bool CImageFile::Fault(const std::string& strFault) {
    m_strFault = strFault;
    return false;
}

bool CImageFile::Read(const std::string& strPath, std::uint32_t nLimit) {
    // Every result field is reset first, so nothing from an earlier Read survives a refusal.
    m_eFormat = Format::Raw;
    m_nFileSize = 0;
    m_bWhole = false;
    m_bytes.clear();
    m_nLine = 0;
    m_dwError = 0;
    m_strFault.clear();
    const std::string strDevice = SystemDeviceName(strPath);
    if (!strDevice.empty())
        return Fault("ist keine Datei: Windows öffnet unter diesem Namen das Gerät " + strDevice +
                     " (so in jedem Ordner, auch mit einer Endung). Ein Abbild wird nie von "
                     "einem Gerät gelesen; bitte die Datei umbenennen.");
    if (ChangedOnTheCommandLine(strPath))
        return Fault("ist nicht der Name, der beim Aufruf gegeben wurde: dieses Windows gibt "
                     "einem Programm nur die Zeichen seiner Codepage weiter (jedes Zeichen erst "
                     "ab Windows 10, Version 1903), so könnte eine andere Datei geöffnet werden; "
                     "bitte die Datei umbenennen.");
    if (!ReadContent(strPath))
        return false;
    if (IsElf(m_bytes)) {
        m_eFormat = Format::Elf;
        return true;
    }
    // A file too large to read whole keeps only its head, with m_bWhole false, and is never parsed
    // as records.
    return !m_bWhole || ReadRecords(nLimit);
}

// Opened as the write and verify jobs open an image: shared for reading and writing.
bool CImageFile::ReadContent(const std::string& strPath) {
    HANDLE hFile = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        m_dwError = GetLastError();
        return Fault("kann nicht geöffnet werden");
    }
    DWORD nHigh = 0;
    // GetFileSize returns INVALID_FILE_SIZE both on failure and as a valid low part of a large
    // size, so only a set last error marks failure.
    SetLastError(ERROR_SUCCESS);
    const DWORD nLow = GetFileSize(hFile, &nHigh);
    bool bOk = nLow != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
    const unsigned long long nSize = static_cast<unsigned long long>(nHigh) << 32 | nLow;
    m_bWhole = nSize <= CONTENT_LIMIT;
    m_bytes.resize(m_bWhole ? static_cast<size_t>(nSize) : HEAD_SIZE);
    DWORD nRead = 0;
    // An empty file skips ReadFile, having no buffer to read into.
    bOk = bOk && (m_bytes.empty() || ReadFile(hFile, m_bytes.data(),
                                              static_cast<DWORD>(m_bytes.size()), &nRead, nullptr));
    m_dwError = bOk ? 0 : GetLastError();
    CloseHandle(hFile);
    if (!bOk) {
        m_bytes.clear();
        return Fault("kann nicht gelesen werden");
    }
    // A file that shrank meanwhile is what was read.
    m_bytes.resize(nRead);
    m_nFileSize = m_bWhole ? nRead : nSize;
    return true;
}

bool CImageFile::ReadRecords(std::uint32_t nLimit) {
    const std::string strContent(m_bytes.begin(), m_bytes.end());
    RecordKind eKind = RecordKind::IntelHex;
    // Content not recognised as records stays as its raw bytes.
    if (!CRecordReader::Detect(strContent, eKind))
        return true;
    m_eFormat = eKind == RecordKind::IntelHex ? Format::IntelHex : Format::SRecord;
    CRecordReader reader(nLimit);
    if (!reader.Read(strContent, eKind)) {
        m_bytes.clear();
        m_nLine = reader.m_nLine;
        // The reader's fault follows the format's name, after ", " when the reader gave a line and
        // ": " when not.
        return Fault(std::string("(") + FormatName(m_eFormat) + ")" +
                     (reader.m_nLine != 0 ? ", " : ": ") + reader.m_strFault);
    }
    m_bytes.assign(reader.m_image.begin(), reader.m_image.end());
    return true;
}
