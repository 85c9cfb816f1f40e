#include "cli/CImageReader.h"

#include <cctype>

#include "cli/CRecordReader.h"
#include "cli/CliTexts.h"
#include "device/DeviceFacts.h"
#include "device/SystemText.h"

namespace {

constexpr DWORD ADDRESS_SPACE = 0x10000; // the 8051's: no image is larger
// Larger than any record file of a 64 KB image; a larger file is read no further than
// its first bytes, which tell an ELF file.
constexpr unsigned long long CONTENT_LIMIT = 16ull * 1024 * 1024;
constexpr DWORD HEAD_SIZE = 4;

bool IsElf(const std::string& strContent) {
    return strContent.compare(0, 4,
                              "\x7F"
                              "ELF") == 0;
}

// A word for a shell command line, in single quotes unless it needs none.
std::string ShellWord(const std::string& str) {
    bool bPlain = !str.empty();
    for (char c : str)
        bPlain = bPlain && (std::isalnum(static_cast<unsigned char>(c)) ||
                            std::string("._/+-,=:").find(c) != std::string::npos);
    if (bPlain)
        return str;
    std::string strQuoted = "'";
    for (char c : str)
        strQuoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return strQuoted + "'";
}

// The ELF file's name with ".hex" in place of its extension.
std::string HexName(const std::string& strPath) {
    const size_t nSlash = strPath.find_last_of("/\\");
    const size_t nDot = strPath.rfind('.');
    const bool bExtension =
        nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash + 1);
    return (bExtension ? strPath.substr(0, nDot) : strPath) + ".hex";
}

std::string ElfConversion(const std::string& strPath) {
    return Quoted(strPath) +
           " ist eine ELF-Datei, kein Abbild. Erst Intel HEX daraus machen, das nimmt "
           "korvanto-cli so, wie es ist:\n  objcopy -O ihex " +
           ShellWord(strPath) + " " + ShellWord(HexName(strPath));
}

CImageReader::Format FormatOf(RecordKind eKind) {
    return eKind == RecordKind::IntelHex ? CImageReader::Format::IntelHex
                                         : CImageReader::Format::SRecord;
}

} // namespace

std::string CliSystemText(DWORD dwError) {
    std::string strText(SystemText(dwError));
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

CImageReader::CImageReader(bool bForce) : m_bForce(bForce) {}

const char* CImageReader::FormatName(Format eFormat) {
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

bool CImageReader::Refuse(const std::string& strReason) {
    m_strReason = strReason;
    return false;
}

// Opened as the write and verify jobs open it, so that what they could not send is
// refused here: a missing file, a folder, a FIFO or a device.
bool CImageReader::ReadContent(const std::string& strPath, std::string& strContent) {
    HANDLE hFile = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return Refuse(Quoted(strPath) +
                      " kann nicht geöffnet werden: " + CliSystemText(GetLastError()));
    DWORD nHigh = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD nLow = GetFileSize(hFile, &nHigh);
    bool bOk = nLow != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
    m_nFileSize = static_cast<unsigned long long>(nHigh) << 32 | nLow;
    strContent.resize(m_nFileSize > CONTENT_LIMIT ? HEAD_SIZE : static_cast<size_t>(m_nFileSize));
    DWORD nRead = 0;
    bOk = bOk &&
          (strContent.empty() ||
           ReadFile(hFile, &strContent[0], static_cast<DWORD>(strContent.size()), &nRead, nullptr));
    const DWORD dwError = GetLastError();
    CloseHandle(hFile);
    if (!bOk)
        return Refuse(Quoted(strPath) + " kann nicht gelesen werden: " + CliSystemText(dwError));
    strContent.resize(nRead);
    return true;
}

bool CImageReader::CheckRaw(const std::string& strPath) {
    const std::string strSize = std::to_string(m_nFileSize);
    if (m_nFileSize > ADDRESS_SPACE)
        return Refuse(Quoted(strPath) + " hat " + strSize +
                      " Bytes, mehr als die 65536 des ganzen Adressraums des 8051; das wird "
                      "auch mit --force nicht gesendet.");
    if (m_nFileSize == 0 && !m_bForce)
        return Refuse(Quoted(strPath) +
                      " ist leer. Mit --force wird trotzdem der Befehl allein gesendet.");
    if (m_nFileSize > FLASH_SIZE && !m_bForce)
        return Refuse(Quoted(strPath) + " hat " + strSize + " Bytes, der Flash des 89C2051 nur " +
                      std::to_string(FLASH_SIZE) +
                      "; was darüber liegt, kommt nicht in den Chip.\nMit --force wird die "
                      "Datei trotzdem ganz gesendet.");
    m_nSize = static_cast<DWORD>(m_nFileSize);
    return true;
}

bool CImageReader::Read(const std::string& strPath) {
    m_eFormat = Format::Raw;
    m_nSize = 0;
    m_image.clear();
    std::string strContent;
    if (!ReadContent(strPath, strContent))
        return false;
    RecordKind eKind = RecordKind::IntelHex;
    if (IsElf(strContent)) {
        m_eFormat = Format::Elf;
        return Refuse(ElfConversion(strPath));
    }
    if (m_nFileSize > CONTENT_LIMIT || !CRecordReader::Detect(strContent, eKind)) {
        if (!CheckRaw(strPath))
            return false;
        // A raw image that may be sent was read whole: it is within the address space.
        m_image.assign(strContent.begin(), strContent.end());
        return true;
    }
    m_eFormat = FormatOf(eKind);
    CRecordReader reader(m_bForce ? ADDRESS_SPACE : FLASH_SIZE);
    if (!reader.Read(strContent, eKind))
        return Refuse(Quoted(strPath) + " (" + FormatName(m_eFormat) + ")" +
                      (reader.m_nLine != 0 ? ", " : ": ") + reader.m_strFault);
    m_image.assign(reader.m_image.begin(), reader.m_image.end());
    m_nSize = static_cast<DWORD>(m_image.size());
    return true;
}
