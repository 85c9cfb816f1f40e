/*
 * Reads the console text of a guest run back into a GuestReport. Each line is split on tabs and
 * its fields are unescaped; only lines whose first field is "@" followed by the tag are kept, and
 * they are dispatched on their second field into the struct's members. A numeric field that is
 * missing reads as -1 and a missing text as empty. A later line of a single-value kind overwrites
 * the earlier one, while box and job lines are appended in order. Reports filters the boxes by
 * caption, and Job looks up a job by name.
 */
#include "tests/drivers/GuestReport.h"

#include <cstdlib>
#include <sstream>

namespace {

// Reverses the escaping: a backslash followed by n or t gives a line feed or a tab, and any other
// character after a backslash stands for itself, so an escaped backslash gives one backslash. A
// lone backslash at the very end is kept as is.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// The line is split before unescaping, so an escaped tab inside a text never splits a field;
// "@run\tjob\twrite\t1" gives four fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string f;
    while (std::getline(in, f, '\t'))
        fields.push_back(Unescape(f));
    return fields;
}

long Number(const std::vector<std::string>& f, std::size_t i) {
    // -1 for an absent field matches the struct defaults; a field that holds no digits reads as 0.
    return i < f.size() ? std::strtol(f[i].c_str(), nullptr, 10) : -1;
}

std::string Text(const std::vector<std::string>& f, std::size_t i) {
    return i < f.size() ? f[i] : std::string();
}

} // namespace

GuestReport::GuestReport(const std::string& output, const std::string& tag) {
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Drops a carriage return, so lines ending in CR LF still match the tag and parse as
        // numbers.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> f = Fields(line);
        // Skips lines of other tags, so several runs printed to one console parse apart.
        if (f.size() < 2 || f[0] != "@" + tag)
            continue;
        const std::string& kind = f[1];
        if (kind == "open")
            nOpened = static_cast<int>(Number(f, 2));
        else if (kind == "box")
            boxes.push_back({Number(f, 2), static_cast<unsigned long>(Number(f, 3)), Text(f, 4),
                             Text(f, 5), Text(f, 6), Number(f, 7)});
        else if (kind == "job")
            jobs.push_back(
                {Text(f, 2), static_cast<int>(Number(f, 3)), Number(f, 4), Number(f, 5)});
        else if (kind == "termios")
            termios.assign(f.begin() + 2, f.end());
        else if (kind == "while")
            nWhileStatus = static_cast<int>(Number(f, 2));
        else if (kind == "close")
            closeMs = Number(f, 2);
        else if (kind == "left") {
            // The descriptor count comes first, then the lock file names separated by spaces.
            nLeftDescriptors = static_cast<int>(Number(f, 2));
            leftLocks = Text(f, 3);
        } else if (kind == "free")
            nFree = static_cast<int>(Number(f, 2));
        else if (kind == "tryopen")
            nTryOpenErrno = static_cast<int>(Number(f, 2));
        else if (kind == "end")
            bEnded = true;
    }
}

std::vector<ReportBox> GuestReport::Reports() const {
    std::vector<ReportBox> reports;
    for (const ReportBox& b : boxes)
        if (b.caption == "Schwerer Fehler")
            reports.push_back(b);
    return reports;
}

// Returns the first job of that name, or nullptr if there is none; the pointer lives only as long
// as the report does.
const ReportJob* GuestReport::Job(const std::string& name) const {
    for (const ReportJob& j : jobs)
        if (j.name == name)
            return &j;
    return nullptr;
}
