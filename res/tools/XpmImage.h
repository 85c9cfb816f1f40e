// An XPM image as the program's icon rows hold it (colours "#RRGGBB" or "None"), read
// into its pixels. Built by the build machine's tools (korvanto-makerc, korvanto-resexport),
// never by the program.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

// A fault in the XPM text; the message names it.
struct XpmError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct XpmImage {
    // One pixel: its colour 0xRRGGBB, or transparent ("None").
    struct Pixel {
        std::uint32_t rgb;
        bool bTransparent;
    };

    int cx = 0;
    int cy = 0;
    std::vector<Pixel> pixels; // row by row from the top

    // The image from its XPM lines (header, colours, rows); throws XpmError.
    static XpmImage Read(const char* const* xpm);
};
