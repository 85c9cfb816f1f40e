// Serial ports by the names users know them by, COM1 to COM256, and how this system opens
// and shows them. korvanto-cli takes any of them; the panel offers COM1 to COM4.
#pragma once

#include <string>

// How this system names a serial port that is not given as COMn.
enum class PortNaming {
    DevicePaths, // a device file: /dev/ttyUSB0, /dev/serial/by-id/...
    Windows,     // the device namespace: \\.\COM12
};

constexpr int MAX_COM_PORT = 256;

// n for "COMn", n from 1 to 256 written without a leading zero, in any case; 0 for any
// other name.
int ComPortNumber(const char* pszName);

// The name CreateFileA opens COMn by. Windows reaches COM10 and above only through its
// device namespace, "\\.\COMn", which serves the lower numbers as well; the POSIX binding
// takes "COMn" itself and opens the path in KORVANTO_COMn, else /dev/ttyS<n-1>.
std::string ComPortDeviceName(int n);

PortNaming SystemPortNaming();

// Whether two names that CreateFileA opens lead to one port: on POSIX the same device
// (COMn through the path it opens, links followed), on Windows the same COM name in any
// case and spelling.
bool SamePort(const std::string& strA, const std::string& strB);
