// Fuzz target: the reading of Intel HEX and S-record files (korvanto-cli's and the
// panel's images) on arbitrary file contents, with the flash's limit (FLASH_SIZE) and
// the forced one (0x10000).
//
// For each input, both kinds are read whatever the content holds, and what it was
// recognised as is read once more. Invariants:
//   - a read either gives an image of 1 to limit bytes and no fault, or a fault and no
//     image; the fault is printable UTF-8 text (a byte of the file that is no printable
//     character is shown as its value), and its line lies within the file;
//   - what reads within the flash reads the same when forced;
//   - an image read back from the records that describe it (every byte, 16 a record, as
//     Intel HEX and as S-records) is the same image: nothing is lost or moved.
// AddressSanitizer and UBSan catch any read outside a buffer or overflow.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/DeviceFacts.h"
#include "image/CRecordReader.h"

namespace {

constexpr std::uint32_t FLASH = FLASH_SIZE;

void Check(bool ok, const char* what, const std::string& fault = std::string()) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n%s\n", what, fault.c_str());
        std::abort();
    }
}

// Printable ASCII and well-formed UTF-8 sequences of two or three bytes (the message's
// own quotes, umlauts and dash), nothing else.
bool PrintableUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            ++i;
            continue;
        }
        const size_t n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
        if (n == 0 || i + n > text.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

unsigned Lines(const std::string& content) {
    unsigned n = 1;
    for (char c : content)
        n += c == '\n';
    return n;
}

std::string Digits(const std::vector<unsigned>& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned b : bytes) {
        text += kHex[b >> 4 & 0xF];
        text += kHex[b & 0xF];
    }
    return text;
}

// The image as records of up to 16 bytes, every byte of it, and an end record.
std::string Records(const std::vector<unsigned char>& image, RecordKind eKind) {
    std::string text;
    for (size_t at = 0; at < image.size(); at += 16) {
        const size_t n = std::min<size_t>(16, image.size() - at);
        const bool bHex = eKind == RecordKind::IntelHex;
        std::vector<unsigned> bytes = {unsigned(bHex ? n : n + 3), unsigned(at >> 8),
                                       unsigned(at & 0xFF)};
        if (bHex)
            bytes.push_back(0);
        bytes.insert(bytes.end(), image.begin() + at, image.begin() + at + n);
        unsigned sum = 0;
        for (unsigned b : bytes)
            sum += b;
        bytes.push_back(bHex ? (0x100 - sum % 0x100) % 0x100 : 0xFF - sum % 0x100);
        text += (bHex ? ":" : "S1") + Digits(bytes) + "\n";
    }
    return text + (eKind == RecordKind::IntelHex ? ":00000001FF\n" : "S9030000FC\n");
}

void CheckRoundTrip(const std::vector<unsigned char>& image, std::uint32_t nLimit) {
    for (RecordKind eKind : {RecordKind::IntelHex, RecordKind::SRecord}) {
        const std::string text = Records(image, eKind);
        RecordKind eSeen = RecordKind::SRecord;
        Check(CRecordReader::Detect(text, eSeen) && eSeen == eKind, "records are recognised");
        CRecordReader again(nLimit);
        Check(again.Read(text, eKind), "an image's records read back", again.m_strFault);
        Check(again.m_image == image, "an image's records give the image");
    }
}

// Reads the content as records of that kind; the image, or empty for a fault.
std::vector<unsigned char> ReadChecked(const std::string& content, RecordKind eKind,
                                       std::uint32_t nLimit) {
    CRecordReader reader(nLimit);
    if (reader.Read(content, eKind)) {
        Check(!reader.m_image.empty() && reader.m_image.size() <= nLimit,
              "an image of 1 to limit bytes");
        Check(reader.m_strFault.empty(), "no fault with an image");
        return reader.m_image;
    }
    Check(!reader.m_strFault.empty(), "a fault is said");
    Check(reader.m_image.empty(), "no image with a fault");
    Check(PrintableUtf8(reader.m_strFault), "the fault is printable text", reader.m_strFault);
    Check(reader.m_nLine <= Lines(content), "the fault's line is in the file", reader.m_strFault);
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    RecordKind eKind = RecordKind::IntelHex;
    const bool bRecords = CRecordReader::Detect(content, eKind);
    for (RecordKind eRead : {RecordKind::IntelHex, RecordKind::SRecord}) {
        if (bRecords && eRead != eKind)
            continue;
        const std::vector<unsigned char> flash = ReadChecked(content, eRead, FLASH);
        const std::vector<unsigned char> forced =
            ReadChecked(content, eRead, CImageMemory::ADDRESS_SPACE);
        if (!flash.empty())
            Check(flash == forced, "what fits the flash reads the same when forced");
        if (!forced.empty())
            CheckRoundTrip(forced, CImageMemory::ADDRESS_SPACE);
    }
    return 0;
}
