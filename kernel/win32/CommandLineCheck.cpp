// Windows: which arguments the ANSI code page changed on their way to the program.
#include "kernel/CommandLine.h"

#include <windows.h>

#include <shellapi.h>

namespace {

// The argument in the ANSI code page. With WC_NO_BEST_FIT_CHARS *pbLacking tells whether
// a character has no place there; without, it is what the system hands the program.
std::string Narrowed(LPCWSTR pszWide, DWORD dwFlags, BOOL* pbLacking) {
    const int nBytes =
        WideCharToMultiByte(CP_ACP, dwFlags, pszWide, -1, nullptr, 0, nullptr, pbLacking);
    std::string strNarrow(static_cast<size_t>(nBytes > 0 ? nBytes : 1), '\0');
    WideCharToMultiByte(CP_ACP, dwFlags, pszWide, -1, strNarrow.data(), nBytes, nullptr, pbLacking);
    strNarrow.resize(strNarrow.size() - 1);
    return strNarrow;
}

} // namespace

std::vector<std::string> CommandLineChangedArguments() {
    std::vector<std::string> changed;
    if (GetACP() == CP_UTF8)
        return changed; // every character has its place
    int nArgs = 0;
    LPWSTR* pArgs = CommandLineToArgvW(GetCommandLineW(), &nArgs);
    for (int i = 1; pArgs && i < nArgs; ++i) {
        BOOL bLacking = FALSE;
        Narrowed(pArgs[i], WC_NO_BEST_FIT_CHARS, &bLacking);
        if (bLacking)
            changed.push_back(Narrowed(pArgs[i], 0, nullptr));
    }
    LocalFree(pArgs);
    return changed;
}
