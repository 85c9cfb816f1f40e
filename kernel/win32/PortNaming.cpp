// Windows: every COM port through the device namespace.
#include "kernel/PortName.h"

#include <algorithm>
#include <cctype>

namespace {

// "COM7" for COM7, com7, \\.\COM7 and \\?\com7; any other name in capitals.
std::string PortKey(std::string strName) {
    for (const char* pszPrefix : {"\\\\.\\", "\\\\?\\", "//./"}) {
        const std::string strPrefix = pszPrefix;
        if (strName.compare(0, strPrefix.size(), strPrefix) == 0) {
            strName.erase(0, strPrefix.size());
            break;
        }
    }
    std::transform(strName.begin(), strName.end(), strName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return strName;
}

} // namespace

std::string ComPortDeviceName(int n) {
    return "\\\\.\\COM" + std::to_string(n);
}

PortNaming SystemPortNaming() {
    return PortNaming::Windows;
}

bool SamePort(const std::string& strA, const std::string& strB) {
    return PortKey(strA) == PortKey(strB);
}

std::string SystemDeviceName(const std::string& strPath) {
    return WindowsDeviceName(strPath);
}
