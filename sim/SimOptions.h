// korvanto-sim's command line: where the device is reachable, the files it reads and
// writes, when it exits, and the model's times. docs/SIMULATOR.md lists the options.
#pragma once

#include <string>

#include "sim/SimDevice.h"

struct SimOptions {
    std::string link; // --link: a symlink to a pseudo-terminal
    std::string port; // --port: a serial device at the far end of a real line
    std::string flashOut;
    std::string flashIn;
    std::string expect;
    std::string report;
    std::string readyFile;
    long idleExitMs = -1; // negative: never
    long exitAfter = -1;  // negative: never
    SimDevice::Options model;
};

enum class SimParse { Run, Help, Bad };

// Reads argv[1..argc-1] into options. Help as soon as --help or -h stands where an
// option may; Bad with the complaint (one line, no newline) for the first fault.
SimParse ParseSimOptions(int argc, const char* const* argv, SimOptions& options,
                         std::string& complaint);

// The usage text, for --help on stdout and after a complaint on stderr.
extern const char kSimUsage[];
