/*
 * Reads an image file once and decides whether it may be sent. Read hands the file to CImageFile,
 * which reports the format and the bytes. ELF becomes a refusal naming the objcopy command, and
 * raw files go through CheckRaw's size rules. The helpers in the unnamed namespace only build
 * message text.
 */
#include "cli/CImageReader.h"

#include <cctype>

#include "cli/CliTexts.h"
#include "device/DeviceFacts.h"
#include "device/SystemText.h"

namespace {

// A word for a shell command line, in single quotes unless it needs none.
std::string ShellWord(const std::string& str) {
    // Plain means non-empty and made only of letters, digits and ._/+-,=: characters, so an empty
    // string comes out quoted as ''.
    bool bPlain = !str.empty();
    for (char c : str)
        bPlain = bPlain && (std::isalnum(static_cast<unsigned char>(c)) ||
                            std::string("._/+-,=:").find(c) != std::string::npos);
    if (bPlain)
        return str;
    std::string strQuoted = "'";
    // Each single quote closes the quotes, adds an escaped quote and reopens them: it's becomes
    // 'it'\''s'.
    for (char c : str)
        strQuoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return strQuoted + "'";
}

// The ELF file's name with ".hex" in place of its extension.
std::string HexName(const std::string& strPath) {
    const size_t nSlash = strPath.find_last_of("/\\");
    const size_t nDot = strPath.rfind('.');
    // A dot counts only after the last slash and not directly after it: "a.elf" gives "a.hex",
    // "dir/.x" gives "dir/.x.hex", "d.d/f" gives "d.d/f.hex".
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

// The system's text without the path it names at its end: the message names it first.
std::string Unnamed(const std::string& strText, const std::string& strPath) {
    const std::string strNamed = " (" + strPath + ")";
    // Only an exact trailing " (path)" is cut; any other text is kept whole.
    const bool bNamed =
        strText.size() >= strNamed.size() &&
        strText.compare(strText.size() - strNamed.size(), strNamed.size(), strNamed) == 0;
    return bNamed ? strText.substr(0, strText.size() - strNamed.size()) : strText;
}

} // namespace

std::string CliSystemText(DWORD dwError) {
    std::string strText(SystemText(dwError));
    // Both CR and LF are dropped, so a "\r\n" ending leaves no empty line in the message.
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r'))
        strText.pop_back();
    return strText;
}

CImageReader::CImageReader(bool bForce) : m_bForce(bForce) {}

bool CImageReader::Refuse(const std::string& strReason) {
    m_strReason = strReason;
    return false;
}

bool CImageReader::CheckRaw(const std::string& strPath, unsigned long long nFileSize) {
    const std::string strSize = std::to_string(nFileSize);
    // Checked before m_bForce is looked at, so a file beyond the address space is refused even
    // when forced; an empty file is then refused before the flash limit.
    if (nFileSize > CImageMemory::ADDRESS_SPACE)
        return Refuse(Quoted(strPath) + " hat " + strSize + " Bytes, mehr als die " +
                      std::to_string(CImageMemory::ADDRESS_SPACE) +
                      " des ganzen Adressraums des 8051; das wird auch mit --force nicht "
                      "gesendet.");
    if (nFileSize == 0 && !m_bForce)
        return Refuse(Quoted(strPath) +
                      " ist leer. Mit --force wird trotzdem der Befehl allein gesendet.");
    if (nFileSize > FLASH_SIZE && !m_bForce)
        return Refuse(Quoted(strPath) + " hat " + strSize + " Bytes, der Flash des 89C2051 nur " +
                      std::to_string(FLASH_SIZE) +
                      "; was darüber liegt, kommt nicht in den Chip.\nMit --force wird die "
                      "Datei trotzdem ganz gesendet.");
    return true;
}

// The file is read once; what is checked here is what the jobs send.
bool CImageReader::Read(const std::string& strPath) {
    // Cleared first, so a refused file leaves no earlier image or size behind.
    m_eFormat = Format::Raw;
    m_nSize = 0;
    m_image.clear();
    CImageFile file;
    // The read is bounded by the flash, or with --force by the whole address space.
    const bool bRead = file.Read(strPath, m_bForce ? CImageMemory::ADDRESS_SPACE : FLASH_SIZE);
    // Taken over before the result is checked, so a failed read still reports the detected format.
    m_eFormat = file.m_eFormat;
    if (!bRead)
        return Refuse(
            Quoted(strPath) + " " + file.m_strFault +
            (file.m_dwError != 0 ? ": " + Unnamed(CliSystemText(file.m_dwError), strPath) : ""));
    if (m_eFormat == Format::Elf)
        return Refuse(ElfConversion(strPath));
    if (m_eFormat == Format::Raw && !CheckRaw(strPath, file.m_nFileSize))
        return false;
    // Moved only after every check passed; m_nSize is then the count of bytes that will be sent.
    m_image = std::move(file.m_bytes);
    m_nSize = static_cast<DWORD>(m_image.size());
    return true;
}
