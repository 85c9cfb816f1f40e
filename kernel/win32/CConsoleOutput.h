// A standard stream's text as the user can read it, whatever the console's code page.
// The program's narrow texts (its own literals, the system's error texts, file names
// from the command line) are in the ANSI code page. A console shows bytes in its own
// output code page instead - 850 on a German console, where the ANSI "ä" (0xE4) reads
// "õ" - so on a console the text goes through the console's wide characters, which no
// code page touches. Anywhere else (a file, a pipe) it is written as UTF-8, the bytes
// korvanto-cli writes on Linux, with line ends as the program writes them.
//
// It takes the stream over for its lifetime and gives the stream its own buffer back at
// its end. Each text is written as soon as it is put, so nothing is lost on any way out;
// only the lead byte of a double-byte character waits for its second byte.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <windows.h>

class CConsoleOutput : public std::streambuf {
public:
    CConsoleOutput(std::ostream& stream, DWORD nStdHandle);
    ~CConsoleOutput() override;
    CConsoleOutput(const CConsoleOutput&) = delete;
    CConsoleOutput& operator=(const CConsoleOutput&) = delete;

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool WritePending();
    bool WriteWide(const std::wstring& strText);
    bool WriteBytes(const std::string& strBytes);

    std::ostream& m_stream;
    std::streambuf* m_pOldBuffer;
    HANDLE m_hOutput;
    bool m_bConsole;
    std::string m_strPending; // in the ANSI code page
};
