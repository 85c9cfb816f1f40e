// What a record says about a chip, as text: the image's hash, the time, the JSON and CSV
// lines, and the list of numbers a station reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "station/CNumberSource.h"
#include "station/CRecordText.h"
#include "station/CSha256.h"
#include "station/StationTime.h"
#include "tests/support/Sha256Sum.h"
#include "tests/support/TempDir.h"

namespace {

// CSha256::Of takes a pointer and a length and returns the digest as lowercase hex, compared here
// with fixed digests of three inputs, the empty one among them.
TEST(Sha256, KnownDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& [strText, pszDigest] : cases)
        EXPECT_EQ(CSha256::Of(reinterpret_cast<const uint8_t*>(strText.data()), strText.size()),
                  pszDigest)
            << strText;
}

// Every length around the 64-byte blocks and the padding's 56, in pieces of any size.
TEST(Sha256, AgreesWithSha256sumAtEveryBlockBoundary) {
    TempDir dir;
    std::mt19937 random(7);
    // 55 and 56 are where the padding's length field still fits the last block or pushes into a
    // new one; 64, 128 and their neighbours cross whole blocks.
    for (size_t nSize : {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 2048, 2053}) {
        std::vector<uint8_t> bytes(nSize);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        CSha256 sha;
        for (size_t nAt = 0; nAt < nSize;) {
            // Pieces of 1 to 70 bytes, capped at what is left, so Add calls start and end at
            // arbitrary places inside and across blocks.
            const size_t nPiece = std::min<size_t>(nSize - nAt, 1 + random() % 70);
            sha.Add(bytes.data() + nAt, nPiece);
            nAt += nPiece;
        }
        // The reference digest comes from a helper that hashes the same bytes written to a file.
        EXPECT_EQ(sha.HexDigest(), Sha256Sum(dir.WriteFile("image.bin", bytes))) << nSize;
    }
}

// Milliseconds since the epoch become UTC text with three fractional digits; -1 gives the last
// millisecond of the previous day, so times before the epoch are floored, not cut toward zero.
TEST(StationTime, UtcTextOfKnownMoments) {
    using std::chrono::milliseconds;
    const std::pair<int64_t, const char*> cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {1709251199999, "2024-02-29T23:59:59.999Z"},
        {4102444800250, "2100-01-01T00:00:00.250Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& [nMs, pszText] : cases)
        EXPECT_EQ(UtcTimeText(std::chrono::system_clock::time_point(milliseconds(nMs))), pszText);
}

// SinceKey turns a space separator into T and drops a trailing Z; an invalid month, day or hour,
// unpadded fields, another date order, an hour without minutes, or empty text all give an empty
// key.
TEST(StationTime, SinceTakesADateOrADateAndTime) {
    const std::pair<const char*, const char*> cases[] = {
        {"2026-05-04", "2026-05-04"},
        {"2026-05-04T09:12", "2026-05-04T09:12"},
        {"2026-05-04 09:12", "2026-05-04T09:12"},
        {"2026-05-04T09:12:33Z", "2026-05-04T09:12:33"},
        {"2026-13-04", ""},
        {"2026-05-32", ""},
        {"2026-5-4", ""},
        {"04.05.2026", ""},
        {"2026-05-04T24:00", ""},
        {"2026-05-04T09", ""},
        {"2026-05-04Tx", ""},
        {"", ""},
    };
    for (const auto& [pszDate, pszKey] : cases)
        EXPECT_EQ(SinceKey(pszDate), pszKey) << pszDate;
    // A record's time compares as its moment does.
    EXPECT_LT(SinceKey("2026-05-04"), "2026-05-04T00:00:00.000Z");
    EXPECT_LT(SinceKey("2026-05-04T09:12"), "2026-05-04T09:12:00.000Z");
    EXPECT_GT(SinceKey("2026-05-04T09:13"), "2026-05-04T09:12:59.999Z");
}

// The image name holds quotes and the board holds a comma, a newline and the control byte 0x01, so
// JSON escaping and CSV quoting both have work to do.
CChipRecord SampleRecord() {
    CChipRecord record;
    record.strTime = "2026-05-04T09:12:33.250Z";
    record.strStation = "werkbank-3";
    record.strPort = "/dev/ttyUSB0";
    record.strPortId = "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0";
    record.strImage = "blink \"neu\".hex";
    record.strImageSha256 = std::string(64, 'a');
    record.serial = 1000;
    record.strBoard = "Platine,7\n\x01";
    record.jobs = {{"erase", "sent", 3}, {"write", "failed", 120}};
    record.nDurationMs = 17250;
    record.strStatus = CChipRecord::FAILED;
    return record;
}

TEST(RecordText, JsonLineHoldsEveryFieldEscaped) {
    EXPECT_EQ(RecordJson(SampleRecord()),
              "{\"schema\":1,\"time\":\"2026-05-04T09:12:33.250Z\",\"station\":\"werkbank-3\","
              "\"port\":\"/dev/ttyUSB0\","
              "\"port_id\":\"/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0\","
              "\"image\":\"blink \\\"neu\\\".hex\",\"image_sha256\":\"" +
                  std::string(64, 'a') +
                  "\",\"serial\":1000,\"board\":\"Platine,7\\n\\u0001\","
                  "\"jobs\":[{\"job\":\"erase\",\"outcome\":\"sent\",\"bytes\":3},"
                  "{\"job\":\"write\",\"outcome\":\"failed\",\"bytes\":120}],"
                  "\"duration_ms\":17250,\"status\":\"failed\"}\n");
}

// Only time, station and port are set; every optional field must come out as JSON null, the jobs
// as an empty array, CSV fields as empty, duration as 0 and the default status as running.
TEST(RecordText, MissingValuesAreNullInJsonAndEmptyInCsv) {
    CChipRecord record;
    record.strTime = "t";
    record.strStation = "s";
    record.strPort = "COM2";
    const std::string strJson = RecordJson(record);
    for (const char* pszNull : {"\"port_id\":null", "\"image\":null", "\"image_sha256\":null",
                                "\"serial\":null", "\"board\":null", "\"jobs\":[]"})
        EXPECT_NE(strJson.find(pszNull), std::string::npos) << pszNull << " in " << strJson;
    EXPECT_EQ(RecordCsv(record), "t,s,COM2,,,,,,,0,running\n");
}

TEST(RecordText, CsvQuotesWhatWouldSplitAField) {
    // A field with quotes is wrapped in quotes with each quote doubled; the board is wrapped
    // because of its comma, and its newline and control byte stay raw inside the quotes; jobs join
    // as job:outcome:bytes separated by semicolons.
    EXPECT_EQ(RecordCsv(SampleRecord()),
              "2026-05-04T09:12:33.250Z,werkbank-3,/dev/ttyUSB0,"
              "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0,\"blink \"\"neu\"\".hex\"," +
                  std::string(64, 'a') +
                  ",1000,\"Platine,7\n\x01\",erase:sent:3;write:failed:120,17250,failed\n");
    EXPECT_EQ(RecordCsvHeader(), "time,station,port,port_id,image,image_sha256,serial,board,jobs,"
                                 "duration_ms,status\n");
}

// A case whose numbers are empty expects a refusal whose text contains pszReason.
struct ListCase {
    const char* pszText;
    std::vector<uint64_t> numbers; // empty: refused
    const char* pszReason;
};

TEST(NumberList, OneNumberALine) {
    const ListCase cases[] = {
        {"1000\n1001\n1002\n", {1000, 1001, 1002}, ""},
        {"  17 \r\n\r\n\t4\r\n9", {17, 4, 9}, ""},
        {"0\n18446744073709551\n", {0, 18446744073709551u}, ""},
        {"1000\nzehn\n", {}, "Zeile 2: „zehn“ ist keine Nummer"},
        {"1000\n-5\n", {}, "Zeile 2: „-5“ ist keine Nummer"},
        {"10 11\n", {}, "Zeile 1: „10 11“ ist keine Nummer"},
        {"1000\n1001\n\n1000\n", {}, "Zeile 4: die Nummer 1000 steht schon in Zeile 1"},
        {"\n \r\n", {}, "enthält keine Nummer"},
        {"99999999999999999999\n", {}, "Zeile 1"},
    };
    TempDir dir;
    for (const ListCase& c : cases) {
        // Each case rewrites the same file name in the one folder.
        const std::string strPath = dir.WriteText("nummern.txt", c.pszText);
        std::vector<uint64_t> numbers;
        std::string strError;
        EXPECT_EQ(ReadNumberList(strPath, numbers, strError), !c.numbers.empty()) << c.pszText;
        if (c.numbers.empty()) {
            EXPECT_NE(strError.find(c.pszReason), std::string::npos) << strError;
        } else {
            EXPECT_EQ(numbers, c.numbers) << c.pszText;
        }
    }
}

TEST(NumberList, AFileThatCannotBeReadIsNamed) {
    TempDir dir;
    std::vector<uint64_t> numbers;
    std::string strError;
    EXPECT_FALSE(ReadNumberList(dir.Path("fehlt.txt"), numbers, strError));
    // The message must contain the path that could not be read.
    EXPECT_NE(strError.find(dir.Path("fehlt.txt")), std::string::npos) << strError;
}

} // namespace
