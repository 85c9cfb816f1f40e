/*
 * Takes a standard stream's buffer over and writes what the stream gets to the stream's handle;
 * the destructor writes what is pending and gives the old buffer back. Every put goes through
 * overflow or xsputn into a pending string. WritePending cuts off its whole ANSI characters,
 * widens them, and writes them as wide characters on a console or as UTF-8 bytes anywhere else.
 */
#include "kernel/win32/CConsoleOutput.h"

namespace {

// The length of the text's whole characters: a last lead byte waits for its second byte,
// and in UTF-8 (the programs' code page by their manifest) a sequence for its last.
size_t WholeCharacters(const std::string& strText) {
    // UTF-8 is checked only at the tail: it steps back over continuation bytes to the lead byte
    // and holds that sequence back when fewer bytes follow than the lead asks for. Example:
    // "a\xC3" gives nStart 2, and the lead 0xC3 wants 2 bytes but has 1, so 1 is returned and 0xC3
    // waits.
    if (GetACP() == CP_UTF8) {
        size_t nStart = strText.size();
        while (nStart > 0 && (static_cast<BYTE>(strText[nStart - 1]) & 0xC0) == 0x80)
            --nStart;
        if (nStart == 0)
            return strText.size();
        const auto b = static_cast<BYTE>(strText[nStart - 1]);
        const size_t nWanted = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return strText.size() - (nStart - 1) < nWanted ? nStart - 1 : strText.size();
    }
    // A double-byte text is walked from its start, because a trail byte can look like a lead byte;
    // a lead byte with nothing after it ends the run.
    size_t n = 0;
    while (n < strText.size()) {
        const size_t nChar = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(strText[n])) ? 2 : 1;
        if (n + nChar > strText.size())
            break;
        n += nChar;
    }
    return n;
}

std::wstring Widened(const char* pText, int nLength) {
    std::wstring strWide(static_cast<size_t>(nLength), L'\0');
    // A failed conversion returns 0 and leaves the text empty.
    const int nWide = MultiByteToWideChar(CP_ACP, 0, pText, nLength, strWide.data(), nLength);
    strWide.resize(static_cast<size_t>(nWide > 0 ? nWide : 0));
    return strWide;
}

std::string Utf8(const std::wstring& strWide) {
    const int nWide = static_cast<int>(strWide.size());
    const int nBytes =
        WideCharToMultiByte(CP_UTF8, 0, strWide.data(), nWide, nullptr, 0, nullptr, nullptr);
    std::string strBytes(static_cast<size_t>(nBytes > 0 ? nBytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, strWide.data(), nWide, strBytes.data(), nBytes, nullptr,
                        nullptr);
    return strBytes;
}

} // namespace

CConsoleOutput::CConsoleOutput(std::ostream& stream, DWORD nStdHandle)
    : m_stream(stream), m_pOldBuffer(stream.rdbuf()), m_hOutput(GetStdHandle(nStdHandle)) {
    DWORD dwMode = 0;
    // GetConsoleMode succeeds only on a console handle, so a file or pipe gets UTF-8 bytes.
    m_bConsole = GetConsoleMode(m_hOutput, &dwMode) != 0;
    // Text already in the old buffer goes out before this buffer takes over.
    m_stream.flush();
    m_stream.rdbuf(this);
}

CConsoleOutput::~CConsoleOutput() {
    WritePending();
    m_stream.rdbuf(m_pOldBuffer);
}

CConsoleOutput::int_type CConsoleOutput::overflow(int_type ch) {
    // Flushing with eof puts nothing, and not_eof reports success.
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize CConsoleOutput::xsputn(const char* s, std::streamsize n) {
    m_strPending.append(s, static_cast<size_t>(n));
    // Returning 0 on a failed write makes the stream see a short write and mark itself bad.
    return WritePending() ? n : 0;
}

bool CConsoleOutput::WritePending() {
    const size_t nWhole = WholeCharacters(m_strPending);
    if (nWhole == 0)
        return true;
    const std::wstring strWide = Widened(m_strPending.data(), static_cast<int>(nWhole));
    m_strPending.erase(0, nWhole);
    return m_bConsole ? WriteWide(strWide) : WriteBytes(Utf8(strWide));
}

bool CConsoleOutput::WriteWide(const std::wstring& strText) {
    size_t nDone = 0;
    while (nDone < strText.size()) {
        DWORD dwWritten = 0;
        // WriteConsoleW may write fewer characters than asked, so the loop goes on from there; a
        // write of zero counts as a failure, so the loop cannot spin.
        if (!WriteConsoleW(m_hOutput, strText.data() + nDone,
                           static_cast<DWORD>(strText.size() - nDone), &dwWritten, nullptr) ||
            dwWritten == 0)
            return false;
        nDone += dwWritten;
    }
    return true;
}

bool CConsoleOutput::WriteBytes(const std::string& strBytes) {
    size_t nDone = 0;
    while (nDone < strBytes.size()) {
        DWORD dwWritten = 0;
        if (!WriteFile(m_hOutput, strBytes.data() + nDone,
                       static_cast<DWORD>(strBytes.size() - nDone), &dwWritten, nullptr) ||
            dwWritten == 0)
            return false;
        nDone += dwWritten;
    }
    return true;
}
