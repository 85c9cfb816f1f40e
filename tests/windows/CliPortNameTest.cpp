// The names korvanto-cli.exe hands to CreateFileA for its --port option. Windows opens
// COM10 and above only as \\.\COMn (COM1-COM9 both ways); Wine opens either, so only
// the name itself shows it.
#include <gtest/gtest.h>

#include "cli/CCliOptions.h"
#include "kernel/PortName.h"

namespace {

struct PortNameCase {
    const char* given;
    const char* opened; // "": a usage error
};

class CliPortNameTable : public ::testing::TestWithParam<PortNameCase> {};

TEST_P(CliPortNameTable, OpensEveryComNumberThroughTheDeviceNamespace) {
    EXPECT_EQ(CliPortName(GetParam().given), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(Table, CliPortNameTable,
                         ::testing::Values(PortNameCase{"COM1", "\\\\.\\COM1"},
                                           PortNameCase{"com12", "\\\\.\\COM12"},
                                           PortNameCase{"Com256", "\\\\.\\COM256"},
                                           PortNameCase{"\\\\.\\COM12", "\\\\.\\COM12"},
                                           PortNameCase{"\\\\.\\com7", "\\\\.\\com7"},
                                           PortNameCase{"COM257", ""}, PortNameCase{"COM0", ""},
                                           PortNameCase{"COM07", ""}, PortNameCase{"COM7:", ""},
                                           PortNameCase{"7", ""}));

struct SamePortCase {
    const char* a;
    const char* b;
    bool bSame;
};

class SamePortTable : public ::testing::TestWithParam<SamePortCase> {};

// Two names korvanto-cli would open one port by, refused together; COM1 and COM12 differ.
TEST_P(SamePortTable, OneComPortInAnySpelling) {
    EXPECT_EQ(SamePort(GetParam().a, GetParam().b), GetParam().bSame);
    EXPECT_EQ(SamePort(GetParam().b, GetParam().a), GetParam().bSame);
}

INSTANTIATE_TEST_SUITE_P(Table, SamePortTable,
                         ::testing::Values(SamePortCase{"\\\\.\\COM7", "\\\\.\\com7", true},
                                           SamePortCase{"\\\\.\\COM12", "COM12", true},
                                           SamePortCase{"\\\\?\\COM12", "\\\\.\\COM12", true},
                                           SamePortCase{"\\\\.\\COM1", "\\\\.\\COM12", false},
                                           SamePortCase{"\\\\.\\COM7", "COM17", false}));

} // namespace
