// Where korvanto-sim's report lines go: stdout, flushed line by line so that a reader
// at the other end of a pipe sees each event as it happens, and the --report file.
#pragma once

#include <cstdio>
#include <string>

class SimReport {
public:
    // An empty path: stdout only.
    explicit SimReport(const std::string& path);
    ~SimReport();
    SimReport(const SimReport&) = delete;
    SimReport& operator=(const SimReport&) = delete;

    // False when a report file was asked for and cannot be written.
    bool Ok() const { return m_path.empty() || m_file != nullptr; }
    const std::string& Path() const { return m_path; }

    void Line(const std::string& line);
    // The READY line; first to readyFile (when given), then as a report line, so a
    // reader that saw it on stdout finds the file complete.
    void Ready(const std::string& line, const std::string& readyFile);

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
};
