// The READMEs' check on small trees of its own: a tree whose READMEs are true passes, and
// each kind of untrue word is found, once, with the file and line that show it.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "tests/style/Layering.h"
#include "tests/support/TempDir.h"

namespace {

using Files = std::vector<std::pair<const char*, const char*>>;

// Two folders: a/ includes b/ and the C++ library, b/ the C++ library alone.
const Files kTrueTree = {
    {"a/README.md", "# a/\nMay include: `b/` and the C++ library; no Qt.\nIncluded by: nothing.\n"},
    {"a/A.cpp", "#include \"b/B.h\"\n#include <string>\n"},
    {"b/README.md", "# b/\n- May include: the C++ library.\n- Included by: `a/`.\n"},
    {"b/B.h", "#pragma once\n#include <vector>\n"},
};

// One tree to check: kTrueTree with these changes written over it, and the faults expected, each
// given as a piece of text that exactly one reported fault must contain.
struct LayeringCase {
    const char* name;
    Files changes;                 // over the true tree: a file written anew (or added)
    std::vector<const char*> said; // one fault for each, holding it
};

// GoogleTest prints a failing parameter through this overload; printing only the name keeps the
// report to the case's name.
void PrintTo(const LayeringCase& c, std::ostream* os) {
    *os << c.name;
}

const LayeringCase kCases[] = {
    {"TrueReadmes", {}, {}},
    {"FolderNotPermitted",
     {{"c/README.md", "May include: nothing.\nIncluded by: `a/`.\n"},
      {"c/C.h", "#pragma once\n"},
      {"a/A.cpp", "#include \"b/B.h\"\n#include <string>\n#include \"c/C.h\"\n"}},
     {"a/A.cpp:3 includes c/C.h, which a/README.md does not list"}},
    {"ForbiddenKind", {{"a/A.cpp", "#include \"b/B.h\"\n#include <QWidget>\n"}}, {"(Qt)"}},
    {"KindNotNamed", {{"b/B.h", "#include <unistd.h>\n"}}, {"b/B.h:1 includes <unistd.h> (POSIX)"}},
    {"ForbiddingClauseNamesAFolder",
     {{"a/README.md", "May include: the C++ library; never `b/`.\nIncluded by: nothing.\n"}},
     {"a/A.cpp:1 includes b/B.h"}},
    {"OnlyTheFirstSentenceCounts",
     {{"a/README.md", "May include: the C++ library. It once took `b/`.\nIncluded by: nothing.\n"}},
     {"a/A.cpp:1 includes b/B.h"}},
    {"IncluderNotNamed",
     {{"c/README.md", "May include: `b/`.\nIncluded by: nothing.\n"},
      {"c/sub/C.cpp", "#include \"b/B.h\"\n"}},
     {"c/sub/C.cpp:1 includes b/B.h, but b/README.md does not name its folder"}},
    {"NamedFolderIncludesNothing",
     {{"b/README.md", "May include: the C++ library.\nIncluded by: `a/` and `c/`.\n"},
      {"c/README.md", "May include: nothing.\nIncluded by: nothing.\n"}},
     {"b/README.md names c/ under Included by, which includes nothing of b/"}},
    {"SubfolderWithoutReadmeBelongsToItsFolder",
     {{"a/sub/Inner.h", "#include <string>\n"},
      {"a/A.cpp", "#include \"b/B.h\"\n#include \"a/sub/Inner.h\"\n"},
      {"b/B.h", "#include \"a/sub/Inner.h\"\n"}},
     {"b/B.h:1 includes a/sub/Inner.h, which b/README.md does not list",
      "b/B.h:1 includes a/sub/Inner.h, but a/README.md does not name its folder"}},
    {"OwnSubfoldersAreNoIncluders",
     {{"b/inner/README.md", "May include: `b/`.\nIncluded by: nothing.\n"},
      {"b/inner/I.h", "#include \"b/B.h\"\n"}},
     {}},
    {"IncludeBesideTheFile",
     {{"b/Local.h", "#pragma once\n"},
      {"a/A.cpp", "#include \"b/B.h\"\n"},
      {"b/B.cpp", "#include \"Local.h\"\n"}},
     {}},
    {"AnyHeader",
     {{"a/README.md", "May include: any header of the tree.\nIncluded by: nothing.\n"},
      {"a/A.cpp", "#include \"b/B.h\"\n#include <QWidget>\n#include <windows.h>\n"}},
     {}},
    {"LinesMissing",
     {{"b/README.md", "# b/\nHolds B.\n"}},
     {"b/README.md has no line \"May include:\"", "b/README.md has no line \"Included by:\""}},
};

class LayeringCheck : public ::testing::TestWithParam<LayeringCase> {};

TEST_P(LayeringCheck, FindsEachUntrueWordOnce) {
    const LayeringCase& c = GetParam();
    TempDir dir;
    // The true tree first, then the case's files, so a change to a path the tree already has
    // overwrites it.
    for (const Files* pFiles : {&kTrueTree, &c.changes}) {
        for (const auto& [pszPath, pszText] : *pFiles) {
            // Cases add files in folders the true tree lacks, such as c/sub/, so parents are made
            // before each write.
            std::filesystem::create_directories(
                std::filesystem::path(dir.Path(pszPath)).parent_path());
            dir.WriteText(pszPath, pszText);
        }
    }
    const std::vector<std::string> faults = LayeringFaults(dir.Path());
    std::string strAll;
    for (const std::string& strFault : faults)
        strAll += strFault + "\n";
    // The count is checked first, so a missing fault or an extra one fails here with every fault
    // listed.
    ASSERT_EQ(faults.size(), c.said.size()) << strAll;
    for (const char* pszSaid : c.said) {
        // Exactly one fault must hold each expected text: a fault reported twice, or a text vague
        // enough to match two faults, fails.
        int nSaying = 0;
        for (const std::string& strFault : faults)
            nSaying += strFault.find(pszSaid) != std::string::npos ? 1 : 0;
        EXPECT_EQ(nSaying, 1) << pszSaid << "\n" << strAll;
    }
}

// Each case is named by its name field, which GoogleTest needs to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Trees, LayeringCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A build folder inside the tree (its CMakeCache.txt) is not part of it.
TEST(LayeringCheckTree, LeavesBuildFoldersOut) {
    TempDir dir;
    for (const auto& [pszPath, pszText] : kTrueTree) {
        std::filesystem::create_directories(std::filesystem::path(dir.Path(pszPath)).parent_path());
        dir.WriteText(pszPath, pszText);
    }
    // Read as part of the tree, the build folder would fail the check: its README has neither
    // line, and G.cpp includes b/, which b/ does not name. The empty result shows it was skipped.
    std::filesystem::create_directories(dir.Path("build/gen"));
    dir.WriteText("build/CMakeCache.txt", "");
    dir.WriteText("build/gen/README.md", "nothing to say\n");
    dir.WriteText("build/gen/G.cpp", "#include \"b/B.h\"\n");
    EXPECT_TRUE(LayeringFaults(dir.Path()).empty());
}

} // namespace
