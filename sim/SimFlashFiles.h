// The flash's files: the content it starts with (--flash-in), the image it is
// compared with on exit (--expect) and the file it is saved to (--flash-out).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/SimDevice.h"

using SimFlash = std::array<std::uint8_t, SimDevice::kFlashSize>;

// An erased flash programmed with the file at path, as the device's write command
// would program it (bytes past the flash's end are dropped); false when the file
// cannot be read.
bool LoadSimFlash(const std::string& path, SimFlash& flash);

// The EXPECT report line for the flash against the image at path (an image shorter
// than the flash leaves the rest 0xFF); matches is true only when they are equal.
std::string ExpectSimFlash(const SimFlash& flash, const std::string& path, bool& matches);

// Writes the whole flash to path; false when it is not all written.
bool SaveSimFlash(const SimFlash& flash, const std::string& path);
