/*
 * Runs the simulator as a child whose stdout is a pipe and gathers what it prints as lines. The
 * constructor forks and execs it; ReadSome polls the pipe and splits the bytes into m_lines,
 * keeping an unfinished tail in m_partial. WaitFor, Wait and Stop drive ReadSome until a prefix
 * appears, the pipe ends or a deadline passes, and Reap collects the exit status. Once the pipe
 * closes, m_out is -1 but the lines stay readable, and the destructor kills any child not yet
 * reaped.
 */
#include "tests/device/SimProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

std::string SimPath() {
    // The build must define KORVANTO_SIM_PATH as a string macro.
    return KORVANTO_SIM_PATH;
}

SimProcess::SimProcess(const std::vector<std::string>& args, int runAsUid,
                       const std::string& program) {
    int fds[2];
    // Without a pipe no child starts; m_pid stays -1, so Wait and Stop return -1.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::string path = program;
    std::vector<char*> argv;
    // argv points into path and args, which fork copies, so the pointers hold until execv.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        // The duplicated descriptor lacks O_CLOEXEC, so it survives the exec as stdout while the
        // originals close.
        dup2(fds[1], STDOUT_FILENO);
        // The group goes first because after setuid drops root the process can no longer change
        // it. 126 and 127 tell a failed switch from a failed exec.
        if (runAsUid != -1 && (setgid(static_cast<gid_t>(runAsUid)) != 0 ||
                               setuid(static_cast<uid_t>(runAsUid)) != 0))
            _exit(126);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent drops its write end so that the read end reaches end of file once the child
    // exits.
    close(fds[1]);
    m_out = fds[0];
}

SimProcess::~SimProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        close(m_out);
}

bool SimProcess::ReadSome(int timeoutMs) {
    if (m_out < 0)
        return false;
    pollfd pfd{m_out, POLLIN, 0};
    // A timeout or poll error gives false with the pipe still open.
    if (poll(&pfd, 1, timeoutMs) <= 0)
        return false;
    char buf[4096];
    ssize_t n = read(m_out, buf, sizeof buf);
    // End of file or a read error closes the pipe; m_out < 0 then tells callers that no more
    // output will come.
    if (n <= 0) {
        close(m_out);
        m_out = -1;
        return false;
    }
    m_partial.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    // E.g. a buffer of "A\nB" yields the line "A" and keeps "B" until its newline arrives.
    while ((nl = m_partial.find('\n')) != std::string::npos) {
        m_lines.push_back(m_partial.substr(0, nl));
        m_partial.erase(0, nl + 1);
    }
    return true;
}

bool SimProcess::WaitFor(const std::string& prefix, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Lines gathered before this call are scanned too; each later pass checks only the new ones.
    std::size_t seen = 0;
    for (;;) {
        for (; seen < m_lines.size(); ++seen)
            if (m_lines[seen].rfind(prefix, 0) == 0)
                return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        // A poll timeout with the pipe open loops once more, and then the recomputed left is zero
        // or less.
        if (left <= 0 || (!ReadSome(static_cast<int>(left)) && m_out < 0))
            return false;
    }
}

int SimProcess::Reap(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Drains output in 50 ms slices until end of file or the deadline, so that lines printed just
    // before exit are kept.
    while (m_out >= 0 && std::chrono::steady_clock::now() < deadline)
        ReadSome(50);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_pid = -1;
            // A child ended by a signal gives -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int SimProcess::Stop(int sig) {
    if (m_pid <= 0)
        return -1;
    kill(m_pid, sig);
    // The time allowed after the signal is fixed at 5 seconds.
    return Reap(5000);
}

int SimProcess::Wait(int timeoutMs) {
    if (m_pid <= 0)
        return -1;
    return Reap(timeoutMs);
}

std::string SimProcess::Line(const std::string& prefix) const {
    for (const std::string& l : m_lines)
        if (l.rfind(prefix, 0) == 0)
            return l;
    return "";
}

std::string SimProcess::Report() const {
    std::string all;
    for (const std::string& l : m_lines)
        all += l + "\n";
    return all;
}

bool SimProcess::HasLine(const std::string& line) const {
    // Needs the whole line to be equal; Line matches only a prefix.
    for (const std::string& l : m_lines)
        if (l == line)
            return true;
    return false;
}
