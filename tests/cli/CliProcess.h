// korvanto-cli as a child process of a test: on pipes (stdin /dev/null), or on a
// pseudo-terminal of its own that is its controlling terminal and its stdin, stdout and
// stderr, so that a test can read what a person sees and type keys (Enter, Ctrl+C).
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class CliProcess {
public:
    enum class Io { Pipes, Terminal };

    // args after the program's name; env as NAME=VALUE, added to the test's own.
    CliProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, Io io);
    ~CliProcess(); // kills a program still running
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Reads until the terminal (Terminal) or stderr (Pipes) shows text; false after
    // timeoutMs or the end of the output.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // The same until the output so far passes the test.
    bool WaitUntil(const std::function<bool(const std::string&)>& fnSeen, int timeoutMs);
    // Keys on the terminal.
    void Type(const std::string& keys);
    void Signal(int sig);
    // Waits for the end (at most timeoutMs) and reads the rest of the output: the exit
    // status, 1000 + the signal's number for a program a signal ended, -1 on time-out.
    int Wait(int timeoutMs);

    // The program is traced (ptrace): its signals stop it until OpenWhenWriting passes
    // them on. false when the system refuses to trace it.
    bool Trace();
    // What the program's descriptors lead to now: "N -> target" (/proc/PID/fd).
    std::vector<std::string> OpenDescriptors() const;

    // Waits (at most timeoutMs) for the program's first write of text, passing on the
    // signals it gets meanwhile, and returns what its descriptors lead to as that write
    // starts ("N -> target", /proc/PID/fd); the program then goes on untraced. Empty with
    // a note in *pstrWhy when no such write came.
    std::vector<std::string> OpenWhenWriting(const std::string& text, int timeoutMs,
                                             std::string* pstrWhy);

    pid_t Pid() const { return m_pid; }
    const std::string& Out() const { return m_out; }       // Pipes: stdout
    const std::string& Err() const { return m_err; }       // Pipes: stderr
    const std::string& Screen() const { return m_screen; } // Terminal: everything

private:
    bool ReadSome(int timeoutMs);
    const std::string& Watched() const { return m_io == Io::Terminal ? m_screen : m_err; }

    Io m_io;
    pid_t m_pid = -1;
    int m_fdOut = -1; // Pipes: stdout; Terminal: the terminal's master
    int m_fdErr = -1; // Pipes only
    std::string m_out, m_err, m_screen;
    int m_status = -1;
};

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the program to its end on pipes.
CliResult RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env);
