// Serial ports by the names users know them by, COM1 to COM256, and how this system opens
// and shows them. korvanto-cli takes any of them; the panel offers COM1 to COM4. A name
// is a port only where the program opens its port: the link maps COMn once
// (PortDeviceName) and the file functions never look at a name; an image path is
// always a file, and a name that Windows itself takes for a device is refused as one.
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
// device namespace, "\\.\COMn", which serves the lower numbers as well; on Linux it is
// the path in the environment variable KORVANTO_COMn when that is set and not empty,
// else /dev/ttyS<n-1>.
std::string ComPortDeviceName(int n);

// The name a port chosen by the user opens by: COMn (ComPortNumber) as ComPortDeviceName
// gives it, any other name (a device path) as it stands.
std::string PortDeviceName(const std::string& strPort);

// The device that the system opens by this path in place of a file, in capitals ("NUL",
// "COM3"); empty when the path names a file. Windows maps the legacy names CON, PRN,
// AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with the digits ¹ ² ³), CONIN$ and
// CONOUT$ in every folder and in any case, also followed by blanks, dots, an extension
// or a colon ("nul.txt", "COM3:"), and takes a path in its device namespaces ("\\.\",
// "\\?\" without a drive or share after it) as a device. Linux maps no name: a path is
// a file.
std::string SystemDeviceName(const std::string& strPath);
// The same by Windows' rules, on any system.
std::string WindowsDeviceName(const std::string& strPath);

PortNaming SystemPortNaming();

// Whether two names that CreateFileA opens lead to one port: on Linux the same device
// (COMn through the path it opens, links followed), on Windows the same COM name in any
// case and spelling.
bool SamePort(const std::string& strA, const std::string& strB);
