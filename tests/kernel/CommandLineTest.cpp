// The process's command line, built from its arguments.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "kernel/CommandLine.h"
#include "kernel/testing/KernelTesting.h"

namespace {

struct JoinCase {
    std::vector<std::string> args;
    const char* line;
};

class CommandLineFromArguments : public ::testing::TestWithParam<JoinCase> {
protected:
    // Passing nullptr drops any override a case has set, so it cannot reach the next test;
    // CommandLineOverride shows that nullptr goes back to the line built from the arguments.
    void TearDown() override { KernelOverrideCommandLine(nullptr); }
};

// Each case builds a main-style argv and checks the exact text GetCommandLineA gives for it.
TEST_P(CommandLineFromArguments, JoinedWithBlanksQuotingWhereNeeded) {
    // The strings are copied because argv needs non-const char pointers, and those pointers must
    // stay valid while KernelInitCommandLine runs.
    std::vector<std::string> args = GetParam().args;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // A trailing null ends argv as it does for main; argc below does not count it.
    argv.push_back(nullptr);
    KernelInitCommandLine(static_cast<int>(args.size()), argv.data());
    EXPECT_STREQ(GetCommandLineA(), GetParam().line);
    // The second call checks that asking again gives the same text.
    EXPECT_STREQ(GetCommandLineA(), GetParam().line);
}

// Arguments are joined with one blank, and one is quoted only when it is empty or holds a blank or
// tab. For example, {"k", "", ""} gives k "" "". Quotes inside an argument, % and UTF-8 bytes pass
// unchanged, and no arguments at all give "".
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineFromArguments,
    ::testing::Values(JoinCase{{"korvanto"}, "korvanto"},
                      JoinCase{{"/usr/bin/korvanto", "/COM1", "/WRITE", "f.bin"},
                               "/usr/bin/korvanto /COM1 /WRITE f.bin"},
                      JoinCase{{"k", "/LOCK", "/home/a/Eigene Dateien/f.bin"},
                               "k /LOCK \"/home/a/Eigene Dateien/f.bin\""},
                      JoinCase{{"/opt/my tools/korvanto"}, "\"/opt/my tools/korvanto\""},
                      JoinCase{{"k", ""}, "k \"\""}, JoinCase{{"k", "", ""}, "k \"\" \"\""},
                      JoinCase{{"k", "a\tb"}, "k \"a\tb\""}, JoinCase{{"k", "%1"}, "k %1"},
                      JoinCase{{"k", "x\"y"}, "k x\"y"},
                      JoinCase{{"k", "\xC3\xA4.bin"}, "k \xC3\xA4.bin"},
                      JoinCase{{"k", " "}, "k \" \""}, JoinCase{{}, ""}));

TEST(CommandLineOverride, ReplacesAndGoesBack) {
    char prog[] = "korvanto";
    char arg[] = "/COM3";
    char* argv[] = {prog, arg, nullptr};
    KernelInitCommandLine(2, argv);
    KernelOverrideCommandLine("\"C:\\Programme\\k.exe\" /ERASE");
    EXPECT_STREQ(GetCommandLineA(), "\"C:\\Programme\\k.exe\" /ERASE");
    // An empty override is kept as an empty line; it does not clear the override the way nullptr
    // does.
    KernelOverrideCommandLine("");
    EXPECT_STREQ(GetCommandLineA(), "");
    KernelOverrideCommandLine(nullptr);
    EXPECT_STREQ(GetCommandLineA(), "korvanto /COM3");
}

// The pointer from the first call must still read "first" after the line is built again, so text
// already handed out is not reused for the new line.
TEST(CommandLineLifetime, TextHandedOutStaysValidAfterReplacement) {
    char prog[] = "first";
    char* argv[] = {prog, nullptr};
    KernelInitCommandLine(1, argv);
    const char* first = GetCommandLineA();
    char prog2[] = "second";
    char* argv2[] = {prog2, nullptr};
    KernelInitCommandLine(1, argv2);
    EXPECT_STREQ(GetCommandLineA(), "second");
    EXPECT_STREQ(first, "first");
}

} // namespace
