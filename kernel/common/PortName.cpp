#include "kernel/PortName.h"

#include <cctype>

namespace {

std::string Upper(std::string str) {
    for (char& c : str)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return str;
}

bool StartsWith(const std::string& str, const char* pszPrefix) {
    return str.compare(0, std::char_traits<char>::length(pszPrefix), pszPrefix) == 0;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// "C:\" after a namespace prefix: a drive's folder tree, which holds files.
bool IsDriveRoot(const std::string& strRest) {
    return strRest.size() >= 3 && std::isalpha(static_cast<unsigned char>(strRest[0])) &&
           strRest[1] == ':' && IsSeparator(strRest[2]);
}

// The legacy name a file name stands for, "" for none: the part before the first dot or
// colon, without the blanks after it, in capitals.
std::string LegacyDevice(const std::string& strFileName) {
    std::string strBase = strFileName.substr(0, strFileName.find_first_of(".:"));
    strBase.erase(strBase.find_last_not_of(' ') + 1);
    strBase = Upper(strBase);
    for (const char* pszName : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (strBase == pszName)
            return strBase;
    }
    if (strBase.size() < 4 || (!StartsWith(strBase, "COM") && !StartsWith(strBase, "LPT")))
        return std::string();
    const std::string strDigit = strBase.substr(3);
    // The superscript digits ¹ ² ³ (UTF-8) count as digits there too.
    for (const char* pszDigit :
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
        if (strDigit == pszDigit)
            return strBase;
    }
    return std::string();
}

} // namespace

int ComPortNumber(const char* pszName) {
    if (pszName == nullptr)
        return 0;
    for (const char c : {'C', 'O', 'M'}) {
        if (std::toupper(static_cast<unsigned char>(*pszName++)) != c)
            return 0;
    }
    if (*pszName < '1' || *pszName > '9')
        return 0; // also no leading zero: \\.\COM07 names no port
    int n = 0;
    for (; *pszName != '\0'; ++pszName) {
        if (*pszName < '0' || *pszName > '9')
            return 0;
        n = n * 10 + (*pszName - '0');
        if (n > MAX_COM_PORT)
            return 0;
    }
    return n;
}

std::string PortDeviceName(const std::string& strPort) {
    const int n = ComPortNumber(strPort.c_str());
    return n != 0 ? ComPortDeviceName(n) : strPort;
}

std::string WindowsDeviceName(const std::string& strPath) {
    for (const char* pszPrefix : {"\\\\.\\", "//./", "\\\\?\\", "//?/"}) {
        if (!StartsWith(strPath, pszPrefix))
            continue;
        const std::string strRest = strPath.substr(4);
        const bool bShare = pszPrefix[2] == '?' && StartsWith(Upper(strRest), "UNC\\");
        if (!IsDriveRoot(strRest) && !bShare)
            return strRest.empty() ? std::string(pszPrefix) : Upper(strRest);
    }
    size_t nName = strPath.find_last_of("\\/");
    nName = nName == std::string::npos ? 0 : nName + 1;
    if (nName == 0 && strPath.size() >= 2 && strPath[1] == ':')
        nName = 2; // "C:NUL"
    return LegacyDevice(strPath.substr(nName));
}
