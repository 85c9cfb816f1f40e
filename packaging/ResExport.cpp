// korvanto-resexport: turns the program's resources into the files a Linux desktop
// expects, at build time, so that the icon and the version data have one source.
//
//   korvanto-resexport icon SIZE OUT.png      the SIZE x SIZE image of IDI_APPICON as PNG
//   korvanto-resexport fill IN OUT [KEY=VALUE]...
//                                             IN with every @Key@ replaced by the value
//                                             given for it here (the build's, such as
//                                             the flash size), else by the version
//                                             string Key; @ReleaseDate@ is FileVersion
//                                             ("dd.mm.yy") as an ISO date, @Version@ the
//                                             fixed file version the programs tell
//                                             ("1.0.0.1")
//
// Exit status 0 on success, 1 when the input is unusable, 2 for a bad command line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "res/IconData.h"
#include "res/VersionInfo.h"
#include "res/resource.h"
#include "res/tools/XpmImage.h"

namespace {

// --- PNG: RGBA, 8 bits, a zlib stream of stored (uncompressed) blocks ----------------

std::uint32_t Crc32(const std::string& data) {
    // The bitwise CRC that ends each PNG chunk. 0u - (crc & 1u) is all ones only when the low bit
    // is set, so the constant is XORed in only then, without a branch.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// The Adler-32 that ends a zlib stream, with both sums kept below 65521. For the single byte "a"
// (97), a becomes 98 and b becomes 98, giving 0x00620062.
std::uint32_t Adler32(const std::string& data) {
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

// PNG and zlib both store their numbers with the most significant byte first.
void PutBig32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// The length counts the data only, but the CRC covers the four type bytes and the data.
void PutChunk(std::string& png, const char* type, const std::string& data) {
    PutBig32(png, std::uint32_t(data.size()));
    std::string typed = std::string(type, 4) + data;
    png += typed;
    PutBig32(png, Crc32(typed));
}

// Uses no compression, only stored blocks of at most 65535 bytes. Each block starts with a byte
// whose low bit marks the last block, then LEN in little-endian order, then its one's complement.
std::string Zlib(const std::string& raw) {
    std::string z = "\x78\x01";
    size_t pos = 0;
    // A do-while, so an empty input still gets one final empty block. 70000 bytes give blocks of
    // 65535 and 4465 bytes, and only the second is marked last.
    do {
        size_t len = std::min<size_t>(raw.size() - pos, 65535);
        bool last = pos + len == raw.size();
        z += char(last ? 1 : 0);
        z += char(len & 0xFF);
        z += char(len >> 8);
        z += char(~len & 0xFF);
        z += char((~len >> 8) & 0xFF);
        z += raw.substr(pos, len);
        pos += len;
    } while (pos < raw.size());
    // The checksum is over the uncompressed bytes.
    PutBig32(z, Adler32(raw));
    return z;
}

// The image as PNG; "None" is transparent black.
std::string EncodePng(const XpmImage& bmp) {
    std::string header;
    PutBig32(header, std::uint32_t(bmp.cx));
    PutBig32(header, std::uint32_t(bmp.cy));
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter,
                                                      // no interlace
    std::string raw;
    // Each row is a filter byte of 0 followed by cx pixels of four bytes. A 32x32 image gives 32 ×
    // 129 = 4128 bytes, which fits in one stored block. The pixels are read row by row, so they
    // must hold cx*cy entries.
    for (int y = 0; y < bmp.cy; ++y) {
        raw += '\0'; // filter type none
        for (int x = 0; x < bmp.cx; ++x) {
            const XpmImage::Pixel& p = bmp.pixels[size_t(y * bmp.cx + x)];
            const std::uint32_t rgb = p.bTransparent ? 0 : p.rgb;
            raw += char(rgb >> 16);
            raw += char(rgb >> 8);
            raw += char(rgb);
            raw += char(p.bTransparent ? 0 : 255);
        }
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Zlib(raw));
    PutChunk(png, "IEND", "");
    return png;
}

// --- Commands -----------------------------------------------------------------------

bool WriteFile(const std::string& path, const std::string& content) {
    // An existing file is truncated. The stream's state after close covers the open, the write and
    // the close together.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    return bool(out);
}

int ExportIcon(int size, const std::string& outPath) {
    const IconGroup* pGroup = FindIconGroup(IDI_APPICON);
    // The first image whose width and height both equal SIZE is used. A missing group, or no such
    // image, ends with 1; a SIZE that is not a number reads as 0 through atoi.
    for (int i = 0; pGroup && i < pGroup->nImages; ++i) {
        const IconImage& image = pGroup->pImages[i];
        if (image.cx != size || image.cy != size)
            continue;
        XpmImage bmp;
        try {
            // An unreadable image throws XpmError, and the command ends with 1.
            bmp = XpmImage::Read(image.xpm);
        } catch (const XpmError& e) {
            std::fprintf(stderr, "korvanto-resexport: %s\n", e.what());
            return 1;
        }
        if (!WriteFile(outPath, EncodePng(bmp))) {
            std::fprintf(stderr, "korvanto-resexport: cannot write %s\n", outPath.c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "korvanto-resexport: the icon has no %dx%d image\n", size, size);
    return 1;
}

// "11.01.99" -> "1999-01-11"; empty when the text is no such date.
std::string IsoDate(const std::string& text) {
    int d = 0, m = 0, y = 0;
    char tail = 0;
    // Exactly three conversions must succeed: a fourth, the %c, means text follows the date. %2d
    // limits each field to two digits. A year below 70 falls in the 2000s and any other in the
    // 1900s, so "05.03.24" gives "2024-03-05".
    if (std::sscanf(text.c_str(), "%2d.%2d.%2d%c", &d, &m, &y, &tail) != 3 || d < 1 || d > 31 ||
        m < 1 || m > 12)
        return "";
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", y < 70 ? 2000 + y : 1900 + y, m, d);
    return iso;
}

std::string EscapeXml(const std::string& text) {
    std::string out;
    // Goes byte by byte, and only &, < and > are replaced, so UTF-8 bytes pass through unchanged.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The values given on the command line, by key.
using Given = std::map<std::string, std::string>;

bool LookUp(const Given& given, const std::string& key, std::string& value) {
    // A value given on the command line wins, even for Version and ReleaseDate.
    if (const auto it = given.find(key); it != given.end()) {
        value = it->second;
        return true;
    }
    if (key == "Version") {
        // The four parts of the fixed file version, joined by dots.
        const WORD* v = GetVersionInfo().fixed.wFileVersion;
        value = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) +
                "." + std::to_string(v[3]);
        return true;
    }
    if (key == "ReleaseDate") {
        LPCSTR fileVersion = FindVersionString("FileVersion");
        value = fileVersion ? IsoDate(fileVersion) : "";
        // A missing FileVersion, or one that is not a date, leaves no value, and Fill then fails.
        return !value.empty();
    }
    LPCSTR found = FindVersionString(key.c_str());
    if (!found)
        return false;
    value = found;
    return true;
}

int Fill(const std::string& inPath, const std::string& outPath, const Given& given) {
    std::ifstream in(inPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "korvanto-resexport: cannot read %s\n", inPath.c_str());
        return 1;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // A case-sensitive ".xml" ending decides whether values are escaped; the template's own text
    // is never escaped.
    const bool bXml = outPath.size() >= 4 && outPath.compare(outPath.size() - 4, 4, ".xml") == 0;
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t at = text.find('@', pos);
        size_t end = at == std::string::npos ? at : text.find('@', at + 1);
        if (end == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        std::string key = text.substr(at + 1, end - at - 1), value;
        // An unknown key ends with 1 before anything is written.
        if (!LookUp(given, key, value)) {
            std::fprintf(stderr, "korvanto-resexport: %s: no value for @%s@\n", inPath.c_str(),
                         key.c_str());
            return 1;
        }
        out += text.substr(pos, at - pos) + (bXml ? EscapeXml(value) : value);
        pos = end + 1;
    }
    if (!WriteFile(outPath, out)) {
        std::fprintf(stderr, "korvanto-resexport: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: korvanto-resexport icon SIZE OUT.png\n"
                         "       korvanto-resexport fill IN OUT [KEY=VALUE]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // icon needs exactly SIZE and OUT; any other count falls to Usage.
    if (argc == 4 && std::string(argv[1]) == "icon")
        return ExportIcon(std::atoi(argv[2]), argv[3]);
    if (argc >= 4 && std::string(argv[1]) == "fill") {
        Given given;
        // Each extra argument is split at its first '=': "A=b=c" gives key A and value "b=c". An
        // empty key is a usage error, an empty value is allowed, and a repeated key keeps its last
        // value.
        for (int i = 4; i < argc; ++i) {
            const std::string strPair = argv[i];
            const size_t nEquals = strPair.find('=');
            if (nEquals == std::string::npos || nEquals == 0)
                return Usage();
            given[strPair.substr(0, nEquals)] = strPair.substr(nEquals + 1);
        }
        return Fill(argv[2], argv[3], given);
    }
    return Usage();
}
