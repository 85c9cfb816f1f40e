/*
 * Writes each report line to stdout and, when a path was given, to a file opened at construction.
 * Both are flushed after every line.
 */
#include "sim/SimReport.h"

SimReport::SimReport(const std::string& path) : m_path(path) {
    if (!path.empty())
        m_file = std::fopen(path.c_str(), "w");
}

SimReport::~SimReport() {
    if (m_file)
        std::fclose(m_file);
}

void SimReport::Line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (m_file) {
        std::fprintf(m_file, "%s\n", line.c_str());
        std::fflush(m_file);
    }
}

void SimReport::Ready(const std::string& line, const std::string& readyFile) {
    if (!readyFile.empty()) {
        // Written aside and renamed, so a reader never sees half a line.
        const std::string tmp = readyFile + ".tmp";
        std::FILE* f = std::fopen(tmp.c_str(), "w");
        if (f) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
            // The rename puts the complete line in place in one step. If the temporary file cannot
            // be opened, the line still goes out as a report line.
            std::rename(tmp.c_str(), readyFile.c_str());
        }
    }
    Line(line);
}
