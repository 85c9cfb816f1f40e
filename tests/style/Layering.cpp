/*
 * Checks a source tree's include rules against README files. Every folder below the root that
 * holds a README.md is a unit, and its README must have a "May include:" sentence naming the tree
 * paths and system-header kinds its files may include. It must also have an "Included by:"
 * sentence naming the folders outside it whose files include it. The Tree constructor gathers the
 * top folders, units, sources and every #include line up front. Faults then runs both checks for
 * each unit and returns the messages, and LayeringFaults builds one Tree for a root and returns
 * those messages.
 */
#include "tests/style/Layering.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The kinds of the system's headers, by the words a README names them with.
const std::pair<const char*, const char*> kKinds[] = {
    {"C++ library", R"(C\+\+ library)"},
    {"POSIX", R"(\bPOSIX\b)"},
    {"Linux", R"(\bLinux\b)"},
    {"Qt", R"(\bQt\b)"},
    {"Win32", R"(\bWin32\b|<windows\.h>)"},
    {"GoogleTest", R"(\bGoogleTest\b)"},
    {"SQLite", R"(\bSQLite\b)"},
    {"libpq", R"(\blibpq\b)"},
    {"sdcc", R"(\bsdcc\b)"},
};
// A permitting clause containing this phrase allows every include of its unit.
constexpr const char* ANY = "any header";

// The kind of a system header, as <name> gives it.
std::string KindOf(const std::string& name) {
    static const std::set<std::string> win32 = {"windows.h",  "commctrl.h", "commdlg.h",
                                                "shellapi.h", "shlobj.h",   "io.h"};
    static const std::set<std::string> linuxOnly = {"sys/prctl.h",     "sys/syscall.h",
                                                    "sys/sysmacros.h", "sys/ptrace.h",
                                                    "sys/epoll.h",     "sys/inotify.h"};
    // The order of the tests matters. Names starting with Q count as Qt before any other check,
    // and slash-free, dot-free names such as cstdio count as the C++ library only after the Linux
    // checks. The sanitizer kind has no entry in kKinds, so only "any header" can permit it.
    // Everything left counts as POSIX, such as unistd.h or sys/wait.h, while sys/epoll.h counts as
    // Linux.
    if (name.rfind("gtest/", 0) == 0 || name.rfind("gmock/", 0) == 0)
        return "GoogleTest";
    if (name[0] == 'Q')
        return "Qt";
    if (win32.count(name))
        return "Win32";
    if (name == "8051.h" || name == "8052.h" || name.rfind("mcs51/", 0) == 0)
        return "sdcc";
    if (name == "sqlite3.h")
        return "SQLite";
    if (name == "libpq-fe.h")
        return "libpq";
    if (name.rfind("linux/", 0) == 0 || linuxOnly.count(name))
        return "Linux";
    if (name.find('.') == std::string::npos && name.find('/') == std::string::npos)
        return "C++ library";
    if (name.rfind("sanitizer/", 0) == 0)
        return "the sanitizers";
    return "POSIX";
}

std::string ReadText(const fs::path& path) {
    // Binary mode keeps the text byte for byte; a file that cannot be opened gives empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder skipped: the repository's own, hidden ones and every build folder.
bool Skipped(const fs::path& dir) {
    const std::string name = dir.filename().string();
    // A build folder is recognised by the CMakeCache.txt it contains; hidden folders start with a
    // dot.
    return (!name.empty() && name[0] == '.') || fs::exists(dir / "CMakeCache.txt");
}

struct Include {
    std::string strFile; // the including file, from the root
    // Counted from 1.
    int nLine;
    std::string strText;   // as written: "kernel/CString.h" or <string>
    std::string strTarget; // a file of the tree, or empty for a system header
    std::string strKind;   // a system header's kind
};

// What a README's sentence permits or names.
struct Sentence {
    // Stays false when the README lacks the label; the check then reports the missing line and
    // checks nothing else for that unit.
    bool bFound = false;
    // Only words with a slash whose first segment is a top folder; a trailing slash names a whole
    // unit.
    std::set<std::string> paths; // "kernel/", "ui/WinUser.h"
    std::set<std::string> kinds;
    bool bAny = false;
};

class Tree {
public:
    explicit Tree(const fs::path& root);
    std::vector<std::string> Faults();

private:
    void Walk(const fs::path& dir);
    void ReadIncludes(const fs::path& file);
    std::string UnitOf(const std::string& strPath) const;
    Sentence Read(const std::string& strUnit, const char* pszLabel);
    bool Permits(const Sentence& may, const Include& include) const;
    void CheckMayInclude(const std::string& strUnit);
    void CheckIncludedBy(const std::string& strUnit);

    fs::path m_root;
    // The first path segments that a README word must start with to count as a tree path.
    std::set<std::string> m_topFolders;
    // Paths relative to the root with forward slashes; the root itself is never a unit.
    std::set<std::string> m_units; // "kernel", "kernel/linux"
    std::vector<fs::path> m_sources;
    std::vector<Include> m_includes;
    std::vector<std::string> m_faults;
};

Tree::Tree(const fs::path& root) : m_root(root) {
    // Top folders are gathered before Walk, and includes are read only after every source is
    // known.
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_directory() && !Skipped(entry.path()))
            m_topFolders.insert(entry.path().filename().string());
    }
    Walk(root);
    for (const fs::path& file : m_sources)
        ReadIncludes(file);
}

void Tree::Walk(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path& path = entry.path();
        if (entry.is_directory()) {
            if (!Skipped(path))
                Walk(path);
            continue;
        }
        const std::string strRelative = fs::relative(path, m_root).generic_string();
        const std::string ext = path.extension().string();
        // A README.md at the root is ignored; any other one makes its folder a unit.
        if (path.filename() == "README.md" && dir != m_root)
            m_units.insert(fs::relative(dir, m_root).generic_string());
        else if (ext == ".cpp" || ext == ".h" || ext == ".c")
            m_sources.push_back(path);
    }
}

void Tree::ReadIncludes(const fs::path& file) {
    // Captures the bracket and the name; a line that starts with // before #include does not match
    // because of the leading anchor.
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::istringstream text(ReadText(file));
    std::string strLine;
    for (int nLine = 1; std::getline(text, strLine); ++nLine) {
        std::smatch match;
        if (!std::regex_search(strLine, match, include))
            continue;
        Include inc{fs::relative(file, m_root).generic_string(), nLine, match[2].str(), "", ""};
        // An angle include is a system header with a kind, and its text gets the brackets back for
        // messages.
        if (match[1] == "<") {
            inc.strKind = KindOf(inc.strText);
            inc.strText = "<" + inc.strText + ">";
        } else if (fs::exists(m_root / inc.strText)) {
            inc.strTarget = inc.strText;
        } else if (fs::exists(file.parent_path() / inc.strText)) {
            inc.strTarget = fs::relative(file.parent_path() / inc.strText, m_root)
                                .lexically_normal()
                                .generic_string();
        }
        m_includes.push_back(inc);
    }
}

std::string Tree::UnitOf(const std::string& strPath) const {
    // Walks up from the file's folder to the nearest unit: with kernel and kernel/linux both
    // units, kernel/linux/X.h belongs to kernel/linux. A file in no unit gives empty text.
    for (fs::path dir = fs::path(strPath).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (m_units.count(dir.generic_string()))
            return dir.generic_string();
    }
    return "";
}

// The first sentence after the label, in clauses; paths and kinds of the permitting ones.
Sentence Tree::Read(const std::string& strUnit, const char* pszLabel) {
    Sentence sentence;
    const std::string strText = ReadText(m_root / strUnit / "README.md");
    const size_t nAt = strText.find(pszLabel);
    if (nAt == std::string::npos)
        return sentence;
    sentence.bFound = true;
    // Takes the rest of the label's line and cuts it at the first period followed by a space or
    // the end, so the period inside ui/WinUser.h does not end the sentence.
    std::string strRest = strText.substr(nAt + std::string(pszLabel).size());
    strRest = strRest.substr(0, strRest.find('\n'));
    static const std::regex end(R"(\.(\s|$))");
    std::smatch match;
    if (std::regex_search(strRest, match, end))
        strRest = strRest.substr(0, static_cast<size_t>(match.position(0)));
    // A clause starting with no, never, nothing or not permits nothing and is skipped whole.
    static const std::regex forbidding(R"(^\s*(no|never|nothing|not)\b)");
    static const std::regex path(R"([A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*/?)");
    std::istringstream clauses(strRest);
    std::string strClause;
    while (std::getline(clauses, strClause, ';')) {
        if (std::regex_search(strClause, forbidding))
            continue;
        for (auto it = std::sregex_iterator(strClause.begin(), strClause.end(), path);
             it != std::sregex_iterator(); ++it) {
            const std::string strPath = it->str();
            const size_t nSlash = strPath.find('/');
            // A word such as kernel/ counts only if kernel is a top folder, so ordinary words like
            // and/or are dropped.
            if (nSlash != std::string::npos && m_topFolders.count(strPath.substr(0, nSlash)))
                sentence.paths.insert(strPath);
        }
        for (const auto& [pszKind, pszWords] : kKinds) {
            if (std::regex_search(strClause, std::regex(pszWords)))
                sentence.kinds.insert(pszKind);
        }
        sentence.bAny = sentence.bAny || strClause.find(ANY) != std::string::npos;
    }
    return sentence;
}

bool Tree::Permits(const Sentence& may, const Include& include) const {
    // A system header needs its kind named; a tree file needs its own path listed or its unit's
    // path with a trailing slash, so kernel/ covers files of kernel but not of a unit
    // kernel/linux.
    if (may.bAny)
        return true;
    if (include.strTarget.empty())
        return !include.strKind.empty() && may.kinds.count(include.strKind) != 0;
    return may.paths.count(include.strTarget) != 0 ||
           may.paths.count(UnitOf(include.strTarget) + "/") != 0;
}

void Tree::CheckMayInclude(const std::string& strUnit) {
    const Sentence may = Read(strUnit, "May include:");
    if (!may.bFound) {
        m_faults.push_back(strUnit + "/README.md has no line \"May include:\"");
        return;
    }
    for (const Include& include : m_includes) {
        // Only includes made by files of this very unit count, and includes that stay inside the
        // unit are exempt.
        if (UnitOf(include.strFile) != strUnit)
            continue;
        if (!include.strTarget.empty() && UnitOf(include.strTarget) == strUnit)
            continue;
        if (include.strTarget.empty() && include.strKind.empty())
            continue; // a header the build makes, outside the tree
        if (!Permits(may, include))
            m_faults.push_back(include.strFile + ":" + std::to_string(include.nLine) +
                               " includes " + include.strText +
                               (include.strKind.empty() ? "" : " (" + include.strKind + ")") +
                               ", which " + strUnit + "/README.md does not list under May include");
    }
}

void Tree::CheckIncludedBy(const std::string& strUnit) {
    const Sentence by = Read(strUnit, "Included by:");
    if (!by.bFound) {
        m_faults.push_back(strUnit + "/README.md has no line \"Included by:\"");
        return;
    }
    std::set<std::string> folders; // the folders named, and whether one includes the unit
    // Only folder paths, ending in a slash, count here; file paths named in the sentence are
    // ignored.
    for (const std::string& strPath : by.paths) {
        if (strPath.back() == '/')
            folders.insert(strPath);
    }
    std::set<std::string> used;
    for (const Include& include : m_includes) {
        // Includes from files under the unit's own folder, sub-units among them, are exempt.
        if (include.strTarget.empty() || UnitOf(include.strTarget) != strUnit ||
            include.strFile.rfind(strUnit + "/", 0) == 0)
            continue;
        bool bNamed = false;
        for (const std::string& strFolder : folders) {
            // Every named folder that starts the including file's path is marked used, so a later
            // check can report folders named but never used.
            if (include.strFile.rfind(strFolder, 0) == 0) {
                used.insert(strFolder);
                bNamed = true;
            }
        }
        if (!bNamed)
            m_faults.push_back(include.strFile + ":" + std::to_string(include.nLine) +
                               " includes " + include.strText + ", but " + strUnit +
                               "/README.md does not name its folder under Included by");
    }
    for (const std::string& strFolder : folders) {
        if (!used.count(strFolder))
            m_faults.push_back(strUnit + "/README.md names " + strFolder +
                               " under Included by, which includes nothing of " + strUnit + "/");
    }
}

std::vector<std::string> Tree::Faults() {
    // Units come in sorted order, and each unit's May include messages come before its Included by
    // ones.
    for (const std::string& strUnit : m_units) {
        CheckMayInclude(strUnit);
        CheckIncludedBy(strUnit);
    }
    return m_faults;
}

} // namespace

// Builds the tree once for the root and returns its messages, empty when every rule holds.
std::vector<std::string> LayeringFaults(const fs::path& root) {
    return Tree(root).Faults();
}
