// korvanto-wine-port-probe: opens COM ports as the program does and says what happened,
// for tests/windows/wine_ports_test.sh.
//
//   korvanto-wine-port-probe PORT...     PORT: N (COMn must fail to open)
//                                              N=TEXT (COMn must open; TEXT is written)
//
// One line per port: "COMn fails ERROR" or "COMn opens". Nothing is written to a port
// that was expected to fail, even when it opens. Exit status 0 when every port did what
// its argument expects, 1 otherwise, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// COM1-COM9 are names of their own; Windows knows higher ports only by the device path.
std::string PortName(int n) {
    std::string name = "COM" + std::to_string(n);
    return n <= 9 ? name : "\\\\.\\" + name;
}

bool WriteAll(HANDLE hPort, const std::string& text) {
    DWORD written = 0;
    return WriteFile(hPort, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Probes one argument; true when the port did what the argument expects.
bool Probe(const std::string& arg) {
    const std::string::size_type eq = arg.find('=');
    const int n = std::atoi(arg.substr(0, eq).c_str());
    const bool bExpectOpen = eq != std::string::npos;
    HANDLE hPort = CreateFileA(PortName(n).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (hPort == INVALID_HANDLE_VALUE) {
        std::printf("COM%d fails %lu\n", n, GetLastError());
        return !bExpectOpen;
    }
    std::printf("COM%d opens\n", n);
    bool bOk = !bExpectOpen || WriteAll(hPort, arg.substr(eq + 1));
    if (bExpectOpen && !bOk)
        std::printf("COM%d write failed %lu\n", n, GetLastError());
    CloseHandle(hPort);
    return bExpectOpen && bOk;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvanto-wine-port-probe N[=TEXT]...\n");
        return 2;
    }
    bool bAll = true;
    for (int i = 1; i < argc; ++i)
        bAll = Probe(argv[i]) && bAll;
    return bAll ? 0 : 1;
}
