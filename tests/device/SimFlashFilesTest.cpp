// The flash's files on their own: what --flash-in starts with, what --expect reports,
// what --flash-out writes. Real files in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/SimFlashFiles.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every byte 0xFF: the erased state that the expect tests start from and that bytes past a short
// image are compared against.
SimFlash Erased() {
    SimFlash flash;
    flash.fill(0xFF);
    return flash;
}

TEST(SimFlashFiles, LoadProgramsAnErasedFlashAndDropsWhatDoesNotFit) {
    TempDir dir;
    // Starting from all 0x00 proves the load erases the whole flash first: afterwards exactly
    // kFlashSize - 2 bytes must read 0xFF.
    SimFlash flash{}; // all 0x00: the load must not keep any of it
    ASSERT_TRUE(LoadSimFlash(dir.WriteFile("short", {0x10, 0x20}), flash));
    EXPECT_EQ(flash[0], 0x10);
    EXPECT_EQ(flash[1], 0x20);
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 0xFF), SimDevice::kFlashSize - 2);

    Bytes big(SimDevice::kFlashSize + 2, 0x5A);
    // The 0x00 sits past the flash's end, so every flash byte must read 0x5A: the file's excess is
    // dropped.
    big.back() = 0x00;
    ASSERT_TRUE(LoadSimFlash(dir.WriteFile("big", big), flash));
    EXPECT_EQ(std::count(flash.begin(), flash.end(), 0x5A), SimDevice::kFlashSize);

    // A failed load must leave the flash untouched, so the 0x77 set here has to survive the
    // missing file.
    flash[0] = 0x77;
    EXPECT_FALSE(LoadSimFlash(dir.Path("missing"), flash));
    EXPECT_EQ(flash[0], 0x77);
}

struct ExpectCase {
    const char* name;
    Bytes image;
    int changedAddr;  // where the flash differs from erased, or -1
    const char* line; // without " file=PATH"
};

// Makes gtest name the case instead of dumping its bytes.
void PrintTo(const ExpectCase& c, std::ostream* os) {
    *os << c.name;
}

class SimFlashExpect : public ::testing::TestWithParam<ExpectCase> {};

// Each case starts from an erased flash holding 0x01 and 0x02 at addresses 0 and 1, so the image
// {0x01, 0x02} matches only while the rest stays 0xFF. For example, ShortImageRestWritten clears
// address 2047, past its image, and the report line ends flash=0x00 expect=0xff.
TEST_P(SimFlashExpect, ReportsTheFirstDifference) {
    TempDir dir;
    SimFlash flash = Erased();
    flash[0] = 0x01;
    flash[1] = 0x02;
    if (GetParam().changedAddr >= 0)
        flash[GetParam().changedAddr] = 0x00;
    const std::string path = dir.WriteFile("image.bin", GetParam().image);
    // Preset to true so that the second check sees a false set by ExpectSimFlash itself.
    bool matches = true;
    EXPECT_EQ(ExpectSimFlash(flash, path, matches), std::string(GetParam().line) + " file=" + path);
    EXPECT_EQ(matches, std::string(GetParam().line) == "EXPECT flash matches");
}

// EmptyImage expects every byte erased, so its first difference is address 0, which holds 0x01.
const ExpectCase kExpectCases[] = {
    {"ShortImageRestErased", {0x01, 0x02}, -1, "EXPECT flash matches"},
    {"ShortImageRestWritten",
     {0x01, 0x02},
     2047,
     "EXPECT flash differs addr=0x07ff flash=0x00 expect=0xff"},
    {"FirstByte", {0x11, 0x02}, -1, "EXPECT flash differs addr=0x0000 flash=0x01 expect=0x11"},
    {"EmptyImage", {}, -1, "EXPECT flash differs addr=0x0000 flash=0x01 expect=0xff"},
};

INSTANTIATE_TEST_SUITE_P(Table, SimFlashExpect, ::testing::ValuesIn(kExpectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimFlashFiles, UnreadableImageNeverMatches) {
    TempDir dir;
    bool matches = true;
    EXPECT_EQ(ExpectSimFlash(Erased(), dir.Path("missing"), matches),
              "EXPECT unreadable file=" + dir.Path("missing"));
    EXPECT_FALSE(matches);
}

TEST(SimFlashFiles, SaveWritesTheWholeFlashOrSaysItCannot) {
    TempDir dir;
    SimFlash flash = Erased();
    flash[0] = 0x00;
    flash[2047] = 0x42;
    ASSERT_TRUE(SaveSimFlash(flash, dir.Path("out.bin")));
    EXPECT_EQ(TempDir::ReadFile(dir.Path("out.bin")), Bytes(flash.begin(), flash.end()));
    // The parent directory does not exist, so the open fails.
    EXPECT_FALSE(SaveSimFlash(flash, dir.Path("no/such/dir/out.bin")));
    // /dev/full opens but refuses every write, so the save must also report a failed write.
    EXPECT_FALSE(SaveSimFlash(flash, "/dev/full"));
}

} // namespace
