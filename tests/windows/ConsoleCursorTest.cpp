// Whether a console draws cursor moves, asked of the console itself: Wine's window console
// takes the escape-sequence mode and prints the sequences as text, so that korvanto-cli's
// rows for several ports would fill the screen with them. The test opens a console of its
// own (under the harness a window on its display) and holds the answer against what the
// console then shows.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "kernel/ConsoleApi.h"

namespace {

// The text of the console's line y, without the blanks after it.
std::wstring LineText(HANDLE hConsole, SHORT y) {
    wchar_t text[256] = L"";
    DWORD nRead = 0;
    ReadConsoleOutputCharacterW(hConsole, text, 255, COORD{0, y}, &nRead);
    std::wstring line(text, nRead);
    line.erase(line.find_last_not_of(L' ') + 1);
    return line;
}

TEST(ConsoleCursor, TheAnswerIsWhatTheConsoleDoes) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    HANDLE hConsole =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hConsole, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetStdHandle(STD_ERROR_HANDLE, hConsole));
    DWORD nWritten = 0;
    WriteConsoleW(hConsole, L"Port", 4, &nWritten, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(hConsole, &info));
    const bool bMoves = ConsoleMovesCursor(2);
    // The question leaves nothing on the screen, and the cursor where it was.
    EXPECT_EQ(LineText(hConsole, info.dwCursorPosition.Y), L"Port");
    CONSOLE_SCREEN_BUFFER_INFO now{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(hConsole, &now));
    EXPECT_EQ(now.dwCursorPosition.X, info.dwCursorPosition.X);
    // A console said to move its cursor moves it: back to the line's start, then "COM7".
    if (bMoves) {
        WriteConsoleW(hConsole, L"\x1b[4DCOM7", 8, &nWritten, nullptr);
        EXPECT_EQ(LineText(hConsole, info.dwCursorPosition.Y), L"COM7");
    }
    std::printf("the console %s cursor moves\n", bMoves ? "draws" : "does not draw");
    CloseHandle(hConsole);
    FreeConsole();
}

} // namespace
