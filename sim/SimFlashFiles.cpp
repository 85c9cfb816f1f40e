/*
 * Loads, checks and saves the simulated flash as whole-file images. LoadSimFlash builds a command
 * stream from the device's two lead bytes, its write command and the file's bytes. It feeds that
 * stream to a throwaway SimDevice and copies out the flash that device ends with. ExpectSimFlash
 * scans upward from address 0 and reports the first address that differs. SaveSimFlash writes the
 * raw array.
 */
#include "sim/SimFlashFiles.h"

#include <cstdio>
#include <vector>

namespace {

// Reads a whole small file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(static_cast<unsigned char>(c));
    // EOF also ends the loop on a read error; ferror tells the two apart, so a failed read yields
    // false rather than a short image.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::string Hex(const char* format, unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The image's byte at addr; past its end the flash is expected erased.
unsigned Wanted(const std::vector<unsigned char>& image, int addr) {
    // For a 3-byte image, addr 5 gives 0xFF, the erased value.
    return addr < static_cast<int>(image.size()) ? image[addr] : 0xFF;
}

} // namespace

bool LoadSimFlash(const std::string& path, SimFlash& flash) {
    std::vector<unsigned char> image;
    if (!ReadFileBytes(path, image))
        return false;
    // Programming an erased flash with the image gives exactly that content.
    std::vector<std::uint8_t> stream = {SimDevice::kLead1, SimDevice::kLead2,
                                        SimDevice::kCodeWrite};
    stream.insert(stream.end(), image.begin(), image.end());
    // Default options and a report callback that discards every line, so loading prints nothing.
    SimDevice loader({}, [](const std::string&) {});
    loader.Feed(stream.data(), stream.size(), 0.0);
    loader.Finish(0.0);
    flash = loader.Flash();
    return true;
}

std::string ExpectSimFlash(const SimFlash& flash, const std::string& path, bool& matches) {
    matches = false;
    std::vector<unsigned char> image;
    if (!ReadFileBytes(path, image))
        return "EXPECT unreadable file=" + path;
    int diff = 0;
    // Stops at the first mismatch: if a 10-byte image matches but flash[10] is 0x00, diff is 10
    // and the line reads addr=0x000a flash=0x00 expect=0xff.
    while (diff < SimDevice::kFlashSize && flash[diff] == Wanted(image, diff))
        ++diff;
    if (diff == SimDevice::kFlashSize) {
        matches = true;
        return "EXPECT flash matches file=" + path;
    }
    return "EXPECT flash differs addr=" + Hex("0x%04x", diff) +
           " flash=" + Hex("0x%02x", flash[diff]) +
           " expect=" + Hex("0x%02x", Wanted(image, diff)) + " file=" + path;
}

bool SaveSimFlash(const SimFlash& flash, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(flash.data(), 1, flash.size(), f) == flash.size();
    // A failing fclose can mean buffered bytes never reached the file, so it counts as a failed
    // save.
    if (f && std::fclose(f) != 0)
        ok = false;
    return ok;
}
