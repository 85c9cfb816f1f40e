// Image files as korvanto-cli and the panel read them: once, whole, recognised by what
// they hold. Record files (Intel HEX, S-records in either case, ended by their end
// record or, S-records, by a matching count record) give the image they describe or
// are refused with their line; anything else is raw bytes; a name is never a port.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "image/CImageFile.h"
#include "kernel/PortName.h"
#include "tests/support/TempDir.h"

namespace {

using Format = CImageFile::Format;
using Bytes = std::vector<unsigned char>;

struct ReadCase {
    const char* name;
    std::string content;
    Format format;
    Bytes image;       // the bytes to send; empty when refused
    std::string fault; // what follows the file's name when refused
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

const Bytes kLjmp = {0x02, 0x00, 0x30};

const ReadCase kReadCases[] = {
    // srec_cat writes no S9 without a start address: the count ends the file.
    {"SrecCatsDefaultEndsWithItsCount", "S00600004844521B\nS1060000020030C7\nS5030001FB\n",
     Format::SRecord, kLjmp, ""},
    {"CountOf24BitsEndsItToo", "S1060000020030C7\nS604000001FA\n", Format::SRecord, kLjmp, ""},
    {"CountThenMoreDataThenTheEnd", "S1060000020030C7\nS5030001FB\nS1050003AA55F8\nS9030000FC\n",
     Format::SRecord, Bytes{0x02, 0x00, 0x30, 0xAA, 0x55}, ""},
    {"LowerCaseRecordLetters", "s1060000020030c7\ns5030001fb\n", Format::SRecord, kLjmp, ""},
    {"LowerCaseLettersMixedWithUpperCase", "s1060000020030C7\nS9030000fc\n", Format::SRecord, kLjmp,
     ""},
    {"CountNotLast",
     "S1060000020030C7\nS5030001FB\nS1050003AA55F8\n",
     Format::SRecord,
     {},
     "(S-Record), nach Zeile 3: kein Endesatz (S7, S8 oder S9) und zuletzt kein passender "
     "Zählsatz (S5 oder S6), die Datei ist wohl abgeschnitten"},
    {"CountAtTheEndThatDoesNotMatch",
     "S1060000020030C7\nS1050003AA55F8\nS5030001FB\n",
     Format::SRecord,
     {},
     "(S-Record), Zeile 3: der S5-Satz zählt 1 Datensätze, es waren aber 2"},
    {"NeitherEndNorCount",
     "S00600004844521B\nS1060000020030C7\n",
     Format::SRecord,
     {},
     "(S-Record), nach Zeile 2: kein Endesatz (S7, S8 oder S9) und zuletzt kein passender "
     "Zählsatz (S5 oder S6), die Datei ist wohl abgeschnitten"},
    {"LowerCaseRecordWithABadChecksum",
     "s1060000020030c8\ns9030000fc\n",
     Format::SRecord,
     {},
     "(S-Record), Zeile 1: Prüfsumme 0xC8, erwartet 0xC7"},
    {"LowerCaseLetterWithoutType",
     "s1060000020030c7\ns\n",
     Format::SRecord,
     {},
     "(S-Record), Zeile 2: kein Satztyp nach „s“"},
    // A line of text before the records: still records, refused at that line.
    {"TextBeforeLowerCaseRecords",
     "blink 1.0\ns1060000020030c7\ns9030000fc\n",
     Format::SRecord,
     {},
     "(S-Record), Zeile 1: kein S-Record: die Zeile beginnt nicht mit „S“"},
    {"CommentBeforeIntelHex",
     "; blink\n:03000000020030CB\n:00000001FF\n",
     Format::IntelHex,
     {},
     "(Intel HEX), Zeile 1: kein Intel-HEX-Satz: die Zeile beginnt nicht mit „:“"},
    // Bytes that are no text and start like a record, but as no sound one: raw.
    {"RawBytesStartingWithLowerCaseS", std::string("s1\x06\x00\x00\x02\xFF", 7), Format::Raw,
     Bytes{'s', '1', 0x06, 0x00, 0x00, 0x02, 0xFF}, ""},
    {"TextWithoutRecords", "Sie 1 mal\n", Format::Raw,
     Bytes{'S', 'i', 'e', ' ', '1', ' ', 'm', 'a', 'l', '\n'}, ""},
    {"Elf",
     std::string("\x7F"
                 "ELF\x02\x01\x01",
                 7),
     Format::Elf, Bytes{0x7F, 'E', 'L', 'F', 0x02, 0x01, 0x01}, ""},
};

class ImageFileRead : public ::testing::TestWithParam<ReadCase> {
protected:
    TempDir m_dir;
};

TEST_P(ImageFileRead, GivesTheBytesToSendOrTheFaultWithItsLine) {
    const ReadCase& c = GetParam();
    const std::string path = m_dir.WriteText("image", c.content);
    CImageFile file;
    EXPECT_EQ(file.Read(path, 0x10000), c.fault.empty()) << file.m_strFault;
    EXPECT_EQ(file.m_eFormat, c.format);
    EXPECT_EQ(file.m_bytes, c.image);
    EXPECT_EQ(file.m_strFault, c.fault);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageFileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What was read is what is sent: the file may change afterwards.
TEST(ImageFile, KeepsTheBytesOfTheFileAsItWasRead) {
    TempDir dir;
    const std::string path = dir.WriteFile("blink.bin", {1, 2, 3});
    CImageFile file;
    ASSERT_TRUE(file.Read(path, 0x10000));
    dir.WriteFile("blink.bin", Bytes(204800, 0xEB));
    EXPECT_EQ(file.m_bytes, (Bytes{1, 2, 3}));
    EXPECT_EQ(file.m_nFileSize, 3u);
    EXPECT_TRUE(file.m_bWhole);
}

// A name that is a port elsewhere is a file here, in any case and with an extension.
TEST(ImageFile, PortAndDeviceNamesAreFilesOnThisSystem) {
    TempDir dir;
    for (const char* pszName : {"com3", "COM1", "NUL.txt", "lpt1.bin"}) {
        const std::string path = dir.WriteFile(pszName, {0x75, 0x81});
        CImageFile file;
        EXPECT_TRUE(file.Read(path, 0x10000)) << pszName << ": " << file.m_strFault;
        EXPECT_EQ(file.m_bytes, (Bytes{0x75, 0x81})) << pszName;
    }
}

TEST(ImageFile, AFolderOrAMissingFileIsRefusedWithTheSystemsError) {
    TempDir dir;
    for (const std::string& path : {dir.Path(), dir.Path("missing.hex")}) {
        CImageFile file;
        EXPECT_FALSE(file.Read(path, 0x10000));
        EXPECT_EQ(file.m_strFault, "kann nicht geöffnet werden") << path;
        EXPECT_NE(file.m_dwError, 0u) << path;
        EXPECT_TRUE(file.m_bytes.empty());
    }
}

struct DeviceCase {
    const char* path;
    const char* device; // "" for a file
};

class WindowsDevice : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(WindowsDevice, NamesTheDeviceWindowsOpensInPlaceOfAFile) {
    EXPECT_EQ(WindowsDeviceName(GetParam().path), GetParam().device) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsDevice,
    ::testing::Values(
        DeviceCase{"com3", "COM3"}, DeviceCase{"C:\\Users\\anna\\COM3", "COM3"},
        DeviceCase{"bilder/Com9.hex", "COM9"}, DeviceCase{"NUL.txt", "NUL"},
        DeviceCase{"nul.tar.gz", "NUL"}, DeviceCase{"con", "CON"}, DeviceCase{"PRN .bin", "PRN"},
        DeviceCase{"aux.", "AUX"}, DeviceCase{"LPT1:", "LPT1"}, DeviceCase{"C:nul", "NUL"},
        DeviceCase{"conout$", "CONOUT$"}, DeviceCase{"COM\xC2\xB9.bin", "COM\xC2\xB9"},
        DeviceCase{"\\\\.\\COM12", "COM12"}, DeviceCase{"//./com3", "COM3"},
        DeviceCase{"\\\\?\\GLOBALROOT\\Device\\Serial0", "GLOBALROOT\\DEVICE\\SERIAL0"},
        DeviceCase{"\\\\.\\pipe\\x", "PIPE\\X"},
        // Files: a number without a device, a longer word, a device name inside a name.
        DeviceCase{"COM10", ""}, DeviceCase{"COM0.bin", ""}, DeviceCase{"COM", ""},
        DeviceCase{"console.hex", ""}, DeviceCase{"nulltest.bin", ""},
        DeviceCase{"blink-com3.hex", ""}, DeviceCase{"com3\\blink.hex", ""},
        DeviceCase{"\\\\?\\C:\\bilder\\blink.hex", ""}, DeviceCase{"\\\\.\\C:\\blink.hex", ""},
        DeviceCase{"\\\\?\\UNC\\server\\share\\blink.hex", ""}, DeviceCase{"", ""}));

} // namespace
