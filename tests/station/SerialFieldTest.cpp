// Where a serial number goes and how it looks in the chip: every form's bytes, its
// largest number, the places and forms refused, and the image around the number.
#include <gtest/gtest.h>

#include "station/CSerialField.h"

namespace {

using Bytes = std::vector<uint8_t>;

CSerialField Field(const std::string& strText) {
    CSerialField field;
    std::string strError;
    EXPECT_TRUE(field.Parse(strText, strError)) << strText << ": " << strError;
    return field;
}

struct FormCase {
    const char* pszField;
    uint64_t nNumber;
    Bytes bytes;
};

TEST(SerialField, EachFormPutsTheNumberAsItsBytes) {
    const FormCase cases[] = {
        {"0:u16le", 0x1234, {0x34, 0x12}},
        {"0:u16be", 0x1234, {0x12, 0x34}},
        {"0:u32le", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"0:u32be", 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {"0:u16le", 65535, {0xFF, 0xFF}},
        {"0:bcd4", 1234, {0x12, 0x34}},
        {"0:bcd4", 7, {0x00, 0x07}},
        {"0:bcd8", 12345678, {0x12, 0x34, 0x56, 0x78}},
        {"0:bcd8", 90, {0x00, 0x00, 0x00, 0x90}},
        {"0:dec4", 42, {'0', '0', '4', '2'}},
        {"0:dec6", 1000, {'0', '0', '1', '0', '0', '0'}},
        {"0:dec10", 4294967296, {'4', '2', '9', '4', '9', '6', '7', '2', '9', '6'}},
    };
    for (const FormCase& c : cases)
        EXPECT_EQ(Field(c.pszField).Bytes(c.nNumber), c.bytes) << c.pszField << " " << c.nNumber;
}

TEST(SerialField, EachFormHoldsNumbersUpToItsLargest) {
    const std::pair<const char*, uint64_t> cases[] = {
        {"0:u16le", 65535},      {"0:u16be", 65535},  {"0:u32le", 4294967295},
        {"0:u32be", 4294967295}, {"0:bcd4", 9999},    {"0:bcd8", 99999999},
        {"0:dec4", 9999},        {"0:dec7", 9999999}, {"0:dec10", 9999999999},
    };
    for (const auto& [pszField, nMax] : cases) {
        const CSerialField field = Field(pszField);
        EXPECT_EQ(field.MaxNumber(), nMax) << pszField;
        EXPECT_EQ(field.Size(), field.Bytes(nMax).size()) << pszField;
    }
}

TEST(SerialField, AddressesAreDecimalOrHexadecimal) {
    EXPECT_EQ(Field("2040:dec8").Address(), 2040u);
    EXPECT_EQ(Field("0x7F0:u32le").Address(), 0x7F0u);
    EXPECT_EQ(Field("0X7f0:u32le").Address(), 0x7F0u);
    EXPECT_EQ(Field("0x7F0:u32le").End(), 0x7F4u);
    EXPECT_EQ(Field("0x7F0:dec10").End(), 0x7FAu);
}

TEST(SerialField, RefusesPlacesAndFormsItDoesNotKnow) {
    const std::pair<const char*, const char*> cases[] = {
        {"u32le", "ADRESSE:FORM"},      {":u32le", "ADRESSE:FORM"},
        {"0x:u32le", "ADRESSE:FORM"},   {"12a:u32le", "ADRESSE:FORM"},
        {"-1:u32le", "ADRESSE:FORM"},   {"0x100000000:u16le", "ADRESSE:FORM"},
        {"0:u24le", "unbekannte Form"}, {"0:dec3", "unbekannte Form"},
        {"0:dec11", "unbekannte Form"}, {"0:dec", "unbekannte Form"},
        {"0:U16LE", "unbekannte Form"}, {"0:", "unbekannte Form"},
        {"0:bcd6", "unbekannte Form"},
    };
    for (const auto& [pszText, pszReason] : cases) {
        CSerialField field;
        std::string strError;
        EXPECT_FALSE(field.Parse(pszText, strError)) << pszText;
        EXPECT_NE(strError.find(pszReason), std::string::npos) << pszText << ": " << strError;
    }
}

TEST(SerialField, AnImageShorterThanThePlaceIsFilledWithErasedBytes) {
    const Bytes image = {0x02, 0x00, 0x30};
    const Bytes numbered = Field("5:u16be").Numbered(image, 0xABCD);
    EXPECT_EQ(numbered, (Bytes{0x02, 0x00, 0x30, 0xFF, 0xFF, 0xAB, 0xCD}));
}

TEST(SerialField, TheNumberReplacesOnlyItsOwnBytes) {
    const Bytes image(16, 0xFF);
    Bytes expected = image;
    expected[8] = '0';
    expected[9] = '0';
    expected[10] = '1';
    expected[11] = '7';
    EXPECT_EQ(Field("8:dec4").Numbered(image, 17), expected);
}

TEST(SerialField, ThePlaceIsOccupiedWhereTheImageHoldsAnythingButErasedBytes) {
    Bytes image(16, 0xFF);
    const CSerialField field = Field("8:u32le");
    EXPECT_FALSE(field.Occupied(image));
    EXPECT_FALSE(field.Occupied(Bytes(3, 0x00))) << "the image ends before the place";
    for (const size_t nAt : {8, 11}) {
        Bytes program = image;
        program[nAt] = 0x00;
        EXPECT_TRUE(field.Occupied(program)) << nAt;
    }
    image[7] = 0x12;
    image[12] = 0x12;
    EXPECT_FALSE(field.Occupied(image)) << "bytes beside the place";
}

} // namespace
