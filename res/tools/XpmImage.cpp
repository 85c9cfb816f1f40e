/*
 * Parses an XPM held as an array of C strings. The header line gives the width, the height, the
 * number of colours and the number of characters per pixel. The colour lines map each pixel key to
 * a Pixel. Each row is then cut into keys of that length and looked up in the map. Any mismatch
 * throws XpmError.
 */
#include "res/tools/XpmImage.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

bool ParseColour(const std::string& value, XpmImage::Pixel& out) {
    if (value == "None") {
        out = {0, true};
        return true;
    }
    // Only the "#RRGGBB" form is accepted. For example, "#C0C0C0" gives 0xC0C0C0. The end check
    // rejects a non-hex digit such as "#12G456".
    if (value.size() != 7 || value[0] != '#')
        return false;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(value.c_str() + 1, &end, 16);
    if (*end != '\0')
        return false;
    out = {static_cast<std::uint32_t>(rgb), false};
    return true;
}

// The colour lines: "<chars> c <colour>" for each of the image's colours.
std::map<std::string, XpmImage::Pixel> ReadColours(const char* const* lines, int nColours,
                                                   int nChars) {
    std::map<std::string, XpmImage::Pixel> colours;
    for (int i = 0; i < nColours; ++i) {
        const std::string line = lines[i];
        // A line no longer than its key gives an empty stream, so kind stays empty and the check
        // below throws.
        std::istringstream rest(line.size() > size_t(nChars) ? line.substr(nChars) : "");
        std::string kind, value;
        rest >> kind >> value;
        XpmImage::Pixel colour{};
        if (line.size() <= size_t(nChars) || kind != "c" || !ParseColour(value, colour))
            throw XpmError("bad XPM colour line: " + line);
        // If two colour lines share a key, the later one overwrites the earlier.
        colours[line.substr(0, nChars)] = colour;
    }
    return colours;
}

} // namespace

XpmImage XpmImage::Read(const char* const* xpm) {
    XpmImage image;
    int nColours = 0, nChars = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &image.cx, &image.cy, &nColours, &nChars) != 4 ||
        nChars < 1 || image.cx < 1 || image.cy < 1)
        throw XpmError("bad XPM header");
    const std::map<std::string, Pixel> colours = ReadColours(xpm + 1, nColours, nChars);
    for (int y = 0; y < image.cy; ++y) {
        // The rows start after the header and the colour lines. With 16 colours, row 0 is xpm[17].
        const std::string row = xpm[1 + nColours + y];
        // Each row must be exactly cx * nChars characters long. For example, width 32 at one
        // character per pixel needs 32.
        if (row.size() != size_t(image.cx * nChars))
            throw XpmError("XPM row of the wrong length");
        for (int x = 0; x < image.cx; ++x) {
            auto it = colours.find(row.substr(size_t(x * nChars), size_t(nChars)));
            if (it == colours.end())
                throw XpmError("XPM pixel with no colour");
            image.pixels.push_back(it->second);
        }
    }
    return image;
}
