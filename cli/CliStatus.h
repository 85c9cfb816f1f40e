// The exit status of korvanto-cli, as --help, the manual page and the README list it.
#pragma once

enum class CliStatus : int {
    Ok = 0,           // every requested job returned TRUE
    JobFailed = 1,    // a job (or closing the port) reported a failure; the later jobs ran
    Usage = 2,        // a usage error: nothing was opened or sent
    Port = 3,         // the port could not be opened or set up
    ImageRefused = 4, // an image was refused before anything was opened
    Unanswered = 5,   // the lock-bits notice could not be answered
};

// The status as the process returns it.
constexpr int StatusCode(CliStatus eStatus) {
    return static_cast<int>(eStatus);
}

// Ctrl+C and the system's requests to end give 128 + the signal's number, as a shell
// reports a program that such a signal ended.
constexpr int SIGNAL_STATUS_BASE = 128;
