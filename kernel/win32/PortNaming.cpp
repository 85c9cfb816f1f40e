// Windows: every COM port through the device namespace.
#include "kernel/PortName.h"

std::string ComPortDeviceName(int n) {
    return "\\\\.\\COM" + std::to_string(n);
}

PortNaming SystemPortNaming() {
    return PortNaming::Windows;
}
