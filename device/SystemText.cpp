/*
 * Turns a system error number into the system's own message text, or into "Fehlercode N" when the
 * system gives none.
 */
#include "device/SystemText.h"

#include <string>

#include "kernel/ErrorApi.h"

CString SystemText(DWORD dwError) {
    LPSTR lpMsgBuf = nullptr;
    DWORD nLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                   nullptr, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<LPSTR>(&lpMsgBuf), 0, nullptr);
    // Either sign means the system allocated no text, so there is nothing to free.
    if (nLength == 0 || lpMsgBuf == nullptr)
        return CString("Fehlercode ") + std::to_string(dwError).c_str();
    CString strText(lpMsgBuf);
    LocalFree(lpMsgBuf);
    return strText;
}
