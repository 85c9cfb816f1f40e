// The stable name of a serial adapter: udev links each USB serial device in
// /dev/serial/by-id under its maker, model and serial number.
#pragma once

#include <string>

// The link in strFolder that leads to the device strDevice leads to (compared by device
// number, links followed); strDevice itself when it lies in strFolder; empty for none.
std::string KernelPortIdName(const std::string& strDevice, const std::string& strFolder);
