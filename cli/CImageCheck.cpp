#include "cli/CImageCheck.h"

#include <cctype>

namespace {

constexpr DWORD FLASH_SIZE = 2048;
// Longer than the longest HEX or S-record line (a record of 255 data bytes).
constexpr DWORD HEAD_SIZE = 1024;

std::string Quoted(const std::string& str) {
    return "„" + str + "“";
}

std::string SystemText(DWORD dwError) {
    LPSTR lpBuffer = nullptr;
    const DWORD nLength = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, dwError,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&lpBuffer), 0, nullptr);
    if (nLength == 0 || lpBuffer == nullptr)
        return "Fehlercode " + std::to_string(dwError);
    std::string strText(lpBuffer, nLength);
    LocalFree(lpBuffer);
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The bytes a record's hex digits stand for; FALSE unless the text is all pairs of hex
// digits.
bool HexBytes(const std::string& strDigits, std::string& strBytes) {
    if (strDigits.empty() || strDigits.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < strDigits.size(); i += 2) {
        const int nHigh = HexDigit(strDigits[i]);
        const int nLow = HexDigit(strDigits[i + 1]);
        if (nHigh < 0 || nLow < 0)
            return false;
        strBytes += static_cast<char>(nHigh * 16 + nLow);
    }
    return true;
}

unsigned ByteSum(const std::string& strBytes) {
    unsigned nSum = 0;
    for (char c : strBytes)
        nSum += static_cast<unsigned char>(c);
    return nSum & 0xFFu;
}

std::string FirstLine(const std::string& strHead) {
    return strHead.substr(0, strHead.find_first_of("\r\n"));
}

// ":LLAAAATT<data>CC": the length matches, the type is a known one and the bytes add up
// to 0. A raw image that happens to start so is not to be had by chance.
bool IsIntelHexRecord(const std::string& strLine) {
    std::string strBytes;
    if (strLine.size() < 11 || strLine[0] != ':' || !HexBytes(strLine.substr(1), strBytes))
        return false;
    const unsigned nLength = static_cast<unsigned char>(strBytes[0]);
    const unsigned nType = static_cast<unsigned char>(strBytes[3]);
    return strBytes.size() == nLength + 5 && nType <= 5 && ByteSum(strBytes) == 0;
}

// "S" type count <address, data> checksum: the count matches and the bytes from the count
// to the checksum add up to 0xFF.
bool IsSRecord(const std::string& strLine) {
    std::string strBytes;
    if (strLine.size() < 10 || strLine[0] != 'S' || strLine[1] < '0' || strLine[1] > '9' ||
        !HexBytes(strLine.substr(2), strBytes))
        return false;
    const unsigned nCount = static_cast<unsigned char>(strBytes[0]);
    return strBytes.size() == nCount + 1 && ByteSum(strBytes) == 0xFF;
}

// A name for the raw image next to the file: its name with ".bin" in place of its
// extension, never the file itself.
std::string RawName(const std::string& strPath) {
    const size_t nSlash = strPath.find_last_of("/\\");
    const size_t nDot = strPath.rfind('.');
    const bool bExtension =
        nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash + 1);
    const std::string strStem = bExtension ? strPath.substr(0, nDot) : strPath;
    const std::string strRaw = strStem + ".bin";
    return strRaw == strPath ? strStem + "-roh.bin" : strRaw;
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

// The conversion of the README's "From your program to the chip": from address 0, gaps
// 0xFF, up to the program's last byte.
std::string SrecCatLine(const std::string& strIn, const char* pszFormat,
                        const std::string& strOut) {
    const std::string strWord = ShellWord(strIn);
    return "  srec_cat " + strWord + " " + pszFormat + " -fill 0xFF 0 -maximum-address " + strWord +
           " " + pszFormat + " -o " + ShellWord(strOut) + " -Binary";
}

std::string Conversion(const std::string& strPath, CImageCheck::Format eFormat) {
    const std::string strRaw = RawName(strPath);
    switch (eFormat) {
    case CImageCheck::Format::IntelHex:
        return Quoted(strPath) + " ist eine Intel-HEX-Datei, kein rohes Abbild. Umwandeln mit:\n" +
               SrecCatLine(strPath, "-Intel", strRaw);
    case CImageCheck::Format::SRecord:
        return Quoted(strPath) + " ist eine S-Record-Datei, kein rohes Abbild. Umwandeln mit:\n" +
               SrecCatLine(strPath, "-Motorola", strRaw);
    default: {
        const std::string strHex = strRaw.substr(0, strRaw.size() - 4) + ".hex";
        return Quoted(strPath) +
               " ist eine ELF-Datei, kein rohes Abbild. Erst Intel HEX daraus machen, dann "
               "umwandeln:\n  objcopy -O ihex " +
               ShellWord(strPath) + " " + ShellWord(strHex) + "\n" +
               SrecCatLine(strHex, "-Intel", strRaw);
    }
    }
}

} // namespace

CImageCheck::CImageCheck(bool bForce) : m_bForce(bForce) {}

CImageCheck::Format CImageCheck::Detect(const std::string& strHead) {
    if (strHead.compare(0, 4,
                        "\x7F"
                        "ELF") == 0)
        return Format::Elf;
    const std::string strLine = FirstLine(strHead);
    if (IsIntelHexRecord(strLine))
        return Format::IntelHex;
    if (IsSRecord(strLine))
        return Format::SRecord;
    return Format::Raw;
}

bool CImageCheck::Refuse(const std::string& strReason) {
    m_strReason = strReason;
    return false;
}

// Opened as the write and verify jobs open it, so that what cannot be sent is refused
// here: a missing file, a folder, a FIFO or a device.
bool CImageCheck::ReadHead(const std::string& strPath, std::string& strHead) {
    HANDLE hFile = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return Refuse(Quoted(strPath) +
                      " kann nicht geöffnet werden: " + SystemText(GetLastError()));
    DWORD nHigh = 0;
    m_nSize = GetFileSize(hFile, &nHigh);
    char buffer[HEAD_SIZE];
    DWORD nRead = 0;
    const bool bRead = m_nSize != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS;
    const bool bOk = bRead && ReadFile(hFile, buffer, sizeof buffer, &nRead, nullptr);
    const DWORD dwError = GetLastError();
    CloseHandle(hFile);
    if (!bOk)
        return Refuse(Quoted(strPath) + " kann nicht gelesen werden: " + SystemText(dwError));
    if (nHigh != 0)
        m_nSize = INVALID_FILE_SIZE; // far beyond any flash: counts as too large
    strHead.assign(buffer, nRead);
    return true;
}

bool CImageCheck::Check(const std::string& strPath) {
    std::string strHead;
    if (!ReadHead(strPath, strHead))
        return false;
    const Format eFormat = Detect(strHead);
    if (eFormat != Format::Raw)
        return Refuse(Conversion(strPath, eFormat));
    if (m_nSize == 0 && !m_bForce)
        return Refuse(Quoted(strPath) +
                      " ist leer. Mit --force wird trotzdem der Befehl allein gesendet.");
    if (m_nSize > FLASH_SIZE && !m_bForce)
        return Refuse(Quoted(strPath) + " hat " + std::to_string(m_nSize) +
                      " Bytes, der Flash des 89C2051 nur " + std::to_string(FLASH_SIZE) +
                      "; was darüber liegt, kommt nicht in den Chip.\nMit --force wird die "
                      "Datei trotzdem ganz gesendet.");
    return true;
}
