#include "kernel/PortName.h"

#include <cctype>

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
