/*
 * Starts the CLI under test as a child process and collects what it prints. The child runs either
 * on two close-on-exec pipes with stdin from /dev/null, or on a forkpty terminal. ReadSome is the
 * only reader: WaitUntil, WaitForOutput, Wait and OpenWhenWriting all grow m_out, m_err or
 * m_screen through it, and any descriptor that ends or fails is closed and set to -1. m_status
 * stays -1 until a waitpid sees the child end, and Signal and the destructor act only while it is
 * still -1. Trace has to come before OpenWhenWriting, which steps the seized child from syscall to
 * syscall until the awaited write and then detaches.
 */
#include "tests/cli/CliProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs only in the child after fork or forkpty. The env entries go on top of the inherited
// environment, and argv starts with the program path. _exit(127) is reached only when execv fails,
// so a bad path shows up as status 127 from Wait.
[[noreturn]] void Exec(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    for (const std::string& e : env)
        putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    std::string path = KORVANTO_CLI_PATH;
    argv.push_back(path.data());
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs the argument list to end with a null pointer.
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
}

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       Io io)
    : m_io(io) {
    if (io == Io::Terminal) {
        // The parent keeps the master side in m_fdOut. The slave becomes the child's controlling
        // terminal and its stdin, stdout and stderr, so all output arrives mixed on one descriptor
        // and m_fdErr stays -1.
        m_pid = forkpty(&m_fdOut, nullptr, nullptr, nullptr);
        if (m_pid == 0)
            Exec(args, env);
        return;
    }
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of the executed program; the copies that dup2 makes on 0,
    // 1 and 2 lose the flag. If either pipe fails, no child is started.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        Exec(args, env);
    }
    // The parent closes its write ends, because otherwise the read ends would never report end of
    // file after the child exits.
    close(out[1]);
    close(err[1]);
    m_fdOut = out[0];
    m_fdErr = err[0];
}

CliProcess::~CliProcess() {
    // A child whose status was never collected is killed and reaped, so no process outlives the
    // object.
    if (m_pid > 0 && m_status == -1) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_fdOut, m_fdErr})
        if (fd >= 0)
            close(fd);
}

// One read from whichever output has something; false when none came in timeoutMs or
// every output has ended.
bool CliProcess::ReadSome(int timeoutMs) {
    // poll ignores entries with a negative fd, so a stream that is already closed is simply
    // skipped.
    pollfd pfds[2] = {{m_fdOut, POLLIN, 0}, {m_fdErr, POLLIN, 0}};
    if (m_fdOut < 0 && m_fdErr < 0)
        return false;
    if (poll(pfds, 2, timeoutMs) <= 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        // POLLHUP and POLLERR also lead to a read; it then returns 0 or an error, and the
        // descriptor is closed below.
        if (pfds[i].fd < 0 || !(pfds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buf[4096];
        const ssize_t n = read(pfds[i].fd, buf, sizeof buf);
        int& fd = i == 0 ? m_fdOut : m_fdErr;
        if (n <= 0) { // a terminal's master reads EIO once the program has gone
            close(fd);
            fd = -1;
            continue;
        }
        // On a terminal everything goes to m_screen; on pipes, i picks stdout or stderr.
        std::string& target = m_io == Io::Terminal ? m_screen : (i == 0 ? m_out : m_err);
        target.append(buf, static_cast<size_t>(n));
    }
    return true;
}

bool CliProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    return WaitUntil(
        [&text](const std::string& output) { return output.find(text) != std::string::npos; },
        timeoutMs);
}

bool CliProcess::WaitUntil(const std::function<bool(const std::string&)>& fnSeen, int timeoutMs) {
    // The deadline is fixed once, and each ReadSome gets only the time left. With 1000 ms allowed
    // and 700 spent, the next poll waits at most 300.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fnSeen(Watched())) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        // When the time is up or nothing more can be read, the test is tried once more on what has
        // arrived.
        if (left <= 0 || !ReadSome(static_cast<int>(left)))
            return fnSeen(Watched());
    }
    return true;
}

void CliProcess::Type(const std::string& keys) {
    // Only a terminal has an input side to write to; the result of write is discarded.
    if (m_io == Io::Terminal && m_fdOut >= 0)
        (void)!write(m_fdOut, keys.data(), keys.size());
}

void CliProcess::Signal(int sig) {
    // A child already reaped is never signalled.
    if (m_pid > 0 && m_status == -1)
        kill(m_pid, sig);
}

bool CliProcess::Trace() {
    // It runs on untouched until its first signal; OpenWhenWriting watches from there.
    return m_pid > 0 && ptrace(PTRACE_SEIZE, m_pid, nullptr,
                               reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD)) == 0;
}

namespace {

// The buffer of a write the program starts, as far as it is readable.
std::string WrittenText(pid_t pid, const __ptrace_syscall_info& info) {
    // args[2] is write's byte count and args[1] its buffer address; at most 65536 bytes are
    // copied. A failed read gives an empty string.
    std::string text(std::min<unsigned long long>(info.entry.args[2], 65536), '\0');
    iovec local{text.data(), text.size()};
    iovec remote{reinterpret_cast<void*>(info.entry.args[1]), text.size()};
    const ssize_t n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

} // namespace

std::vector<std::string> CliProcess::OpenDescriptors() const {
    std::vector<std::string> open;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd")) {
        std::error_code ec;
        open.push_back(entry.path().filename().string() + " -> " +
                       std::filesystem::read_symlink(entry.path(), ec).string());
    }
    return open;
}

std::vector<std::string> CliProcess::OpenWhenWriting(const std::string& text, int timeoutMs,
                                                     std::string* pstrWhy) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int raw = 0;
        // With WNOHANG, 0 means the child has neither stopped nor ended yet.
        const pid_t got = waitpid(m_pid, &raw, WNOHANG);
        if (got == 0) {
            ReadSome(5); // the program may wait for its output to be read
            continue;
        }
        // Anything other than a stop of this child ends the wait. An exit is recorded as Wait
        // records it; for example, SIGKILL gives 1009.
        if (got != m_pid || !WIFSTOPPED(raw)) {
            if (got == m_pid)
                m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
            *pstrWhy = "the program ended without writing it";
            return {};
        }
        int sig = WSTOPSIG(raw);
        // With PTRACE_O_TRACESYSGOOD, syscall stops report SIGTRAP with bit 0x80 set. Only entry
        // stops are checked, so the descriptors are listed before the write runs.
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            ptrace(PTRACE_GET_SYSCALL_INFO, m_pid, reinterpret_cast<void*>(sizeof info), &info);
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write &&
                WrittenText(m_pid, info).find(text) != std::string::npos) {
                std::vector<std::string> open = OpenDescriptors();
                // Detaching lets the child run on untraced.
                ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
                return open;
            }
            // Resuming with 0 injects no signal.
            sig = 0;
        } else if (sig == SIGTRAP || (raw >> 16) == PTRACE_EVENT_STOP) {
            sig = 0; // the tracer's own stop
        }
        // Any other signal is on its way to the program: it gets it.
        ptrace(PTRACE_SYSCALL, m_pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
    }
    *pstrWhy = "no such write in time";
    return {};
}

int CliProcess::Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_status == -1 && std::chrono::steady_clock::now() < end) {
        int raw = 0;
        if (waitpid(m_pid, &raw, WNOHANG) == m_pid)
            m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
        else
            ReadSome(20);
    }
    // Drains the remaining output. After the exit, each poll waits up to 200 ms until nothing more
    // comes; on a time-out, each poll takes only what is already there.
    while (ReadSome(m_status == -1 ? 0 : 200)) {
    }
    return m_status;
}

CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    CliProcess cli(args, env, CliProcess::Io::Pipes);
    // On a time-out the status is -1, and the destructor kills the child.
    const int status = cli.Wait(60000);
    return {status, cli.Out(), cli.Err()};
}
