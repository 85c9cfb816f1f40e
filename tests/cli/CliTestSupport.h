// A simulated device on a link in a private folder, images there, and korvanto-cli
// pointed at it as COM2.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/device/SimProcess.h"
#include "tests/support/TempDir.h"

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Starts korvanto-sim on the link with these extra arguments, and waits until it is up.
    void StartSim(const std::vector<std::string>& extra = {});
    // Stops it; its commands as "name=... result=..." (the CMD line after its code).
    std::vector<std::string> StopSim();
    // The environment that makes COM2 the simulated device.
    std::vector<std::string> Env() const;
    CliResult Run(const std::vector<std::string>& args) const { return RunCli(args, Env()); }

    std::string Image(const std::string& name, const std::vector<unsigned char>& bytes) const {
        return m_dir.WriteFile(name, bytes);
    }
    std::string TextFile(const std::string& name, const std::string& text) const {
        return Image(name, std::vector<unsigned char>(text.begin(), text.end()));
    }
    // n bytes that are no text and no known file format.
    std::string RawImage(const std::string& name, size_t n) const;
    // The device the link leads to (/dev/pts/N) and its UUCP lock file.
    std::string Device() const;
    std::string LockFile() const;
    // The simulator's process (found by its link), to hold it up and let it go on.
    pid_t SimPid() const;

    TempDir m_dir;
    std::string m_link;
    std::unique_ptr<SimProcess> m_sim;
};

// The simulator's process started on this link, or -1.
pid_t SimPidByLink(const std::string& link);
// Whether the process is stopped (SIGSTOP): it reads nothing.
bool IsStopped(pid_t pid);

// Waits (at most timeoutMs) until the progress that fnShown reads off the screen is
// under way (not 0) and has stood still for a second: the program's writes are held up.
bool WaitUntilHeldUp(CliProcess& cli,
                     const std::function<unsigned long(const std::string&)>& fnShown,
                     int timeoutMs);

// text with every @KEY@ replaced by its value; replaced text is not looked at again.
std::string Fill(const std::string& text,
                 const std::vector<std::pair<std::string, std::string>>& values);

// The text's lines, each ended by '\n' (a last line without one is left out).
std::vector<std::string> Lines(const std::string& text);

// Whether a text holds another.
inline bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
