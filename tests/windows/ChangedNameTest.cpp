// A Windows that ignores the programs' manifest (older than Windows 10 version 1903)
// hands them their arguments in its ANSI code page: under Wine a program without the
// manifest stands for it. Run with the arguments Ωmega.hex 日本.bin plain.bin, which
// arrive as Omega.hex (best fit), ??.bin and plain.bin: the first two are known as
// changed, and an image by such a name is refused before any file is opened - also when
// a file of the changed name exists (Omega.hex, which is not the one named).
#include <windows.h>

#include <gtest/gtest.h>

#include "image/CImageFile.h"
#include "kernel/CommandLine.h"

namespace {

TEST(ChangedName, TheCodePageIsNotUtf8) {
    EXPECT_NE(GetACP(), static_cast<UINT>(CP_UTF8)) << "this test carries no manifest";
}

TEST(ChangedName, TheArgumentsThatArrivedChangedAreKnown) {
    EXPECT_EQ(CommandLineChangedArguments(), (std::vector<std::string>{"Omega.hex", "??.bin"}));
}

TEST(ChangedName, AnImageByAChangedNameIsRefusedUnopened) {
    char folder[MAX_PATH] = "";
    ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
    const std::string path = std::string(folder) + "Omega.hex";
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD nWritten = 0;
    WriteFile(hFile, ":03000000020030CB\n:00000001FF\n", 30, &nWritten, nullptr);
    CloseHandle(hFile);
    ASSERT_TRUE(SetCurrentDirectoryA(folder));
    for (const char* pszName : {"Omega.hex", "??.bin"}) {
        CImageFile file;
        EXPECT_FALSE(file.Read(pszName, 0x10000)) << pszName;
        EXPECT_EQ(file.m_strFault.rfind("ist nicht der Name, der beim Aufruf gegeben wurde", 0), 0u)
            << file.m_strFault;
        EXPECT_TRUE(file.m_bytes.empty());
    }
    CImageFile plain;
    EXPECT_FALSE(plain.Read("plain.bin", 0x10000));
    EXPECT_EQ(plain.m_strFault, "kann nicht geöffnet werden"); // no such file: not refused by name
    DeleteFileA(path.c_str());
}

} // namespace
