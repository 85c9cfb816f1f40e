// POSIX: COMn stays a name of its own; opening it maps it to its device.
#include "kernel/PortName.h"

std::string ComPortDeviceName(int n) {
    return "COM" + std::to_string(n);
}

PortNaming SystemPortNaming() {
    return PortNaming::DevicePaths;
}
