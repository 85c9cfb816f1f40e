/*
 * Test fixture and helpers for running the command-line program against a simulator process.
 * StartSim launches the simulator with the fixture's link path and waits for its READY line. Env
 * hands that same path to the program under test through KORVANTO_COM2. StopSim ends the simulator
 * and returns the commands it logged. Device, LockFile and SimPid each find their answer from the
 * link: by resolving it, or by searching /proc for the simulator whose arguments hold it. The free
 * functions parse text or /proc entries, or poll a CliProcess's screen.
 */
#include "tests/cli/CliTestSupport.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>

void CliTest::SetUp() {
    m_link = m_dir.Path("com2");
}

// Extra arguments follow "--link <path>". A missing READY within 10 s ends only this helper (a
// fatal gtest assertion), so callers should not assume m_sim is ready afterwards.
void CliTest::StartSim(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--link", m_link};
    args.insert(args.end(), extra.begin(), extra.end());
    m_sim = std::make_unique<SimProcess>(args);
    ASSERT_TRUE(m_sim->WaitFor("READY", 10000)) << m_sim->Report();
}

// With no simulator started, this returns an empty list. Only "CMD " lines count, each cut to
// start at "name=", e.g. "CMD n=1 code=0x12 name=erase result=ok" becomes "name=erase result=ok";
// a CMD line without "name=" is kept whole.
std::vector<std::string> CliTest::StopSim() {
    std::vector<std::string> commands;
    if (!m_sim)
        return commands;
    m_sim->Stop(SIGTERM);
    for (const std::string& line : m_sim->Lines()) {
        if (line.rfind("CMD ", 0) != 0)
            continue;
        const size_t at = line.find("name=");
        commands.push_back(at == std::string::npos ? line : line.substr(at));
    }
    return commands;
}

std::vector<std::string> CliTest::Env() const {
    return {"KORVANTO_COM2=" + m_link, "LC_ALL=C.UTF-8"};
}

std::string CliTest::RawImage(const std::string& name, size_t n) const {
    std::vector<unsigned char> bytes(n);
    // Byte i is 0x80 + 7·i kept to 8 bits: i=0 gives 0x80, i=1 gives 0x87, i=19 gives 0x105, which
    // wraps to 0x05.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(0x80 + i * 7);
    return Image(name, bytes);
}

std::string CliTest::Device() const {
    char real[PATH_MAX];
    // An unresolvable link gives an empty string rather than a failure.
    return realpath(m_link.c_str(), real) ? std::string(real) : std::string();
}

std::string CliTest::LockFile() const {
    const std::string device = Device();
    // Named after the device's last path component, e.g. /dev/pts/3 gives /var/lock/LCK..3. An
    // empty Device gives npos+1 = 0, hence "/var/lock/LCK..".
    return "/var/lock/LCK.." + device.substr(device.rfind('/') + 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last newline is dropped: "a\nb" gives {"a"}.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string Fill(const std::string& text,
                 const std::vector<std::pair<std::string, std::string>>& values) {
    std::string filled;
    size_t at = 0;
    // Markers are "@key@". At each position, the first key in the list that matches wins. Inserted
    // values are not scanned again, and unknown markers are copied one character at a time.
    while (at < text.size()) {
        bool bReplaced = false;
        for (const auto& [key, value] : values) {
            const std::string marker = "@" + key + "@";
            if (text.compare(at, marker.size(), marker) == 0) {
                filled += value;
                at += marker.size();
                bReplaced = true;
                break;
            }
        }
        if (!bReplaced)
            filled += text[at++];
    }
    return filled;
}

pid_t CliTest::SimPid() const {
    return SimPidByLink(m_link);
}

pid_t SimPidByLink(const std::string& link) {
    DIR* proc = opendir("/proc");
    pid_t found = -1;
    // If /proc cannot be opened, the loop never runs and -1 is returned.
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        // Non-numeric entries such as "self" parse to 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream in("/proc/" + std::string(entry->d_name) + "/cmdline", std::ios::binary);
        std::stringstream cmdline;
        cmdline << in.rdbuf();
        // NUL-separated: the link as a whole argument.
        if (Holds(cmdline.str(), "korvanto-sim") &&
            Holds(cmdline.str(), std::string(1, '\0') + link + std::string(1, '\0'))) {
            found = pid;
            break;
        }
    }
    if (proc)
        closedir(proc);
    return found;
}

bool IsStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t at = text.rfind(") "); // the name may hold blanks and parentheses
    // 'T' marks a stopped process. An unreadable stat file gives empty text and so false.
    return at != std::string::npos && at + 2 < text.size() && text[at + 2] == 'T';
}

bool WaitUntilHeldUp(CliProcess& cli,
                     const std::function<unsigned long(const std::string&)>& fnShown,
                     int timeoutMs) {
    constexpr int kStillMs = 1000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const unsigned long nShown = fnShown(cli.Screen());
        const auto start = std::chrono::steady_clock::now();
        const bool bMoved = cli.WaitUntil(
            [&](const std::string& screen) { return fnShown(screen) != nShown; }, kStillMs);
        // Returns when the value stayed the same for a full second and was nonzero. It also
        // returns when WaitUntil gave up before its second was out; a zero that merely stood still
        // loops again. Example: 1500 shown and still 1500 a second later gives true. Running past
        // timeoutMs gives false.
        if (!bMoved && (nShown != 0 || std::chrono::steady_clock::now() - start <
                                           std::chrono::milliseconds(kStillMs)))
            return nShown != 0; // held up, or the output has ended
    }
    return false;
}
