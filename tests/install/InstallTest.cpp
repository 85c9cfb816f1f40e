// The installed tree (cmake --install into a temporary prefix), the Debian package
// and scripts/demo, each as a user meets it.
#include <QImage>
#include <QString>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "res/IconData.h"
#include "res/VersionInfo.h"
#include "res/resource.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct CommandResult {
    int status;
    std::string output; // stdout and stderr
};

CommandResult RunShell(const std::string& command) {
    CommandResult result{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A gzipped file's text ("" when it is no gzip file).
std::string ReadGzipped(const std::string& path) {
    CommandResult text = RunShell("gzip -dc " + Quote(path));
    return text.status == 0 ? text.output : "";
}

bool HaveTool(const char* pszTool) {
    return RunShell(std::string("command -v ") + pszTool).status == 0;
}

// The [Desktop Entry] group as key -> value.
std::map<std::string, std::string> DesktopEntry(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadText(path));
    std::string line, group;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[')
            group = line;
        else if (group == "[Desktop Entry]" && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

// --- The installed tree -----------------------------------------------------------

class InstalledTree : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pPrefix = new TempDir;
        s_install = RunShell(Quote(KORVANTO_CMAKE) + " --install " + Quote(KORVANTO_BUILD_DIR) +
                             " --prefix " + Quote(s_pPrefix->Path("usr")));
    }
    static void TearDownTestSuite() {
        delete s_pPrefix;
        s_pPrefix = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_install.status, 0) << s_install.output; }
    static std::string Installed(const std::string& relative) {
        return s_pPrefix->Path("usr/" + relative);
    }

    static TempDir* s_pPrefix;
    static CommandResult s_install;
};

TempDir* InstalledTree::s_pPrefix = nullptr;
CommandResult InstalledTree::s_install;

const char* const kInstalledFiles[] = {
    "bin/korvanto",
    "share/applications/korvanto.desktop",
    "share/icons/hicolor/16x16/apps/korvanto.png",
    "share/icons/hicolor/32x32/apps/korvanto.png",
    "share/metainfo/korvanto.metainfo.xml",
    "share/man/man1/korvanto.1.gz",
    "bin/korvanto-cli",
    "share/man/man1/korvanto-cli.1.gz",
    "share/bash-completion/completions/korvanto-cli",
    "bin/korvanto-sim",
    "share/man/man1/korvanto-sim.1.gz",
    "lib/udev/rules.d/60-korvanto.rules",
    "share/doc/korvanto/copyright",
    "share/doc/korvanto/changelog.gz",
};

TEST_F(InstalledTree, HoldsEveryFileWhereLinuxExpectsIt) {
    for (const char* pszFile : kInstalledFiles) {
        SCOPED_TRACE(pszFile);
        fs::path path = Installed(pszFile);
        ASSERT_TRUE(fs::is_regular_file(path));
        EXPECT_GT(fs::file_size(path), 0u);
    }
    EXPECT_EQ(access(Installed("bin/korvanto").c_str(), X_OK), 0);
    EXPECT_EQ(access(Installed("bin/korvanto-cli").c_str(), X_OK), 0);
    EXPECT_EQ(access(Installed("bin/korvanto-sim").c_str(), X_OK), 0);
}

// The udev rule takes effect on the next plug-in; installing says how to apply it at once.
TEST_F(InstalledTree, InstallingSaysHowToApplyTheUdevRuleAtOnce) {
    for (const char* pszSaid :
         {"lib/udev/rules.d/60-korvanto.rules", "sudo udevadm control --reload-rules",
          "sudo udevadm trigger --subsystem-match=tty --action=change"})
        EXPECT_NE(s_install.output.find(pszSaid), std::string::npos) << pszSaid << "\n"
                                                                     << s_install.output;
}

TEST_F(InstalledTree, DesktopEntryStartsTheProgramWithAFileAndItsIcon) {
    auto keys = DesktopEntry(Installed("share/applications/korvanto.desktop"));
    const std::pair<const char*, const char*> kExpected[] = {
        {"Type", "Application"},
        {"Name", "Korvanto"},
        {"GenericName", "Steuerung Programmiergerät"},
        {"Exec", "korvanto %f"},
        {"Icon", "korvanto"},
        {"Terminal", "false"},
        {"Categories", "Development;Electronics;"},
    };
    for (const auto& [key, value] : kExpected)
        EXPECT_EQ(keys[key], value) << key;
    // The comment is German, with the chip it is for.
    EXPECT_NE(keys["Comment"].find("89C2051"), std::string::npos);
    EXPECT_NE(keys["Comment"].find("löschen"), std::string::npos);
}

TEST_F(InstalledTree, DesktopEntryAndMetainfoPassTheirValidators) {
    if (!HaveTool("desktop-file-validate") || !HaveTool("appstreamcli"))
        GTEST_SKIP()
            << "desktop-file-utils or appstream not installed (scripts/setup installs them)";
    CommandResult desktop = RunShell("desktop-file-validate " +
                                     Quote(Installed("share/applications/korvanto.desktop")));
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");
    CommandResult metainfo = RunShell("appstreamcli validate --no-net " +
                                      Quote(Installed("share/metainfo/korvanto.metainfo.xml")));
    EXPECT_EQ(metainfo.status, 0) << metainfo.output;
}

TEST_F(InstalledTree, MetainfoCarriesTheVersionDataAndLaunchesTheDesktopEntry) {
    std::string xml = ReadText(Installed("share/metainfo/korvanto.metainfo.xml"));
    // The programs' version (the package's too), and FileVersion "11.01.99" read as the
    // date it is.
    std::string release =
        std::string("<release version=\"") + KORVANTO_PROJECT_VERSION + "\" date=\"1999-01-11\">";
    EXPECT_NE(xml.find(release), std::string::npos) << xml;
    EXPECT_NE(xml.find(FindVersionString("FileVersion")), std::string::npos);
    EXPECT_NE(xml.find(std::string("<developer_name>") + FindVersionString("CompanyName")),
              std::string::npos);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">korvanto.desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(xml.find("<binary>korvanto</binary>"), std::string::npos);
    EXPECT_EQ(xml.find('@'), std::string::npos) << "a placeholder was left";
}

// Every pixel of the installed PNG as the program's own icon image shows it.
class InstalledIcon : public InstalledTree, public testing::WithParamInterface<int> {};

TEST_P(InstalledIcon, IsTheProgramsIconPixelForPixel) {
    const int size = GetParam();
    const IconGroup* pGroup = FindIconGroup(IDI_APPICON);
    ASSERT_NE(pGroup, nullptr);
    const char* const* xpm = nullptr;
    for (int i = 0; i < pGroup->nImages; ++i)
        if (pGroup->pImages[i].cx == size)
            xpm = pGroup->pImages[i].xpm;
    ASSERT_NE(xpm, nullptr);
    QImage expected = QImage(xpm).convertToFormat(QImage::Format_ARGB32);
    std::string path = Installed("share/icons/hicolor/" + std::to_string(size) + "x" +
                                 std::to_string(size) + "/apps/korvanto.png");
    QImage installed;
    ASSERT_TRUE(installed.load(QString::fromStdString(path), "PNG"));
    installed = installed.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(installed.size(), expected.size());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            QRgb want = expected.pixel(x, y), got = installed.pixel(x, y);
            // A transparent pixel's colour does not matter.
            if (qAlpha(want) == 0)
                ASSERT_EQ(qAlpha(got), 0) << x << "," << y;
            else
                ASSERT_EQ(got, want) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, InstalledIcon, testing::Values(16, 32));

// man renders an installed manual page without a roff warning.
void ExpectRendersWithoutWarnings(const std::string& page) {
    if (!HaveTool("man"))
        return;
    CommandResult shown =
        RunShell("MANWIDTH=80 man --warnings -l " + Quote(page) + " 2>&1 >/dev/null");
    EXPECT_EQ(shown.output, "") << "roff warnings in " << page;
}

TEST_F(InstalledTree, ManualPageRendersCleanlyWithTheCommandLineAndThePorts) {
    std::string page = Installed("share/man/man1/korvanto.1.gz");
    ExpectRendersWithoutWarnings(page);
    std::string text = ReadGzipped(page);
    const char* const kMentioned[] = {
        "/COM1",
        "/COM4",
        "/ERASE",
        "/WRITE",
        "/VERIFY",
        "/TEST",
        "/LOCK",
        "KORVANTO_COM",
        "COM1\t/dev/ttyS0",
        "COM2\t/dev/ttyS1",
        "COM3\t/dev/ttyS2",
        "COM4\t/dev/ttyS3",
        "dialout",
        "ModemManager",
        "brltty",
        "60\\-korvanto.rules",
        "Die Schnittstelle ist belegt von picocom (PID 4711).",
        "Der USB\\-Adapter ist nicht eingesteckt",
    };
    for (const char* pszText : kMentioned)
        EXPECT_NE(text.find(pszText), std::string::npos) << pszText;
    EXPECT_EQ(text.rfind(std::string(".TH KORVANTO 1 \"1999-01-11\" \"Korvanto ") +
                             FindVersionString("ProductVersion") + "\"",
                         0),
              0u);
}

TEST_F(InstalledTree, SimulatorManualPageRendersCleanlyWithEveryOption) {
    std::string page = Installed("share/man/man1/korvanto-sim.1.gz");
    ExpectRendersWithoutWarnings(page);
    std::string text = ReadGzipped(page);
    for (const char* pszText :
         {"\\-\\-link", "\\-\\-port", "\\-\\-flash\\-in", "\\-\\-flash\\-out", "\\-\\-expect",
          "\\-\\-report", "\\-\\-ready\\-file", "\\-\\-idle\\-exit", "\\-\\-exit\\-after",
          "\\-\\-stream\\-gap", "\\-\\-stream\\-settle", "\\-\\-tolerance", "KORVANTO_COM",
          ".SH EXIT STATUS"})
        EXPECT_NE(text.find(pszText), std::string::npos) << pszText;
    EXPECT_EQ(text.rfind(std::string(".TH KORVANTO-SIM 1 \"1999-01-11\" \"Korvanto ") +
                             FindVersionString("ProductVersion") + "\"",
                         0),
              0u);
}

// Without the device, the installed programs are tried as the README shows: the
// simulated device on a link, korvanto-cli writing an image to it.
TEST_F(InstalledTree, TheSimulatedDeviceLetsTheProgramsBeTried) {
    TempDir dir;
    const std::string image = dir.WriteFile("blink.bin", {0x02, 0x00, 0x30, 0x75, 0xFE});
    const std::string link = dir.Path("korvanto-com2");
    CommandResult tried = RunShell(
        Quote(Installed("bin/korvanto-sim")) + " --link " + Quote(link) + " --ready-file " +
        Quote(dir.Path("ready")) + " --expect " + Quote(image) + " > " + Quote(dir.Path("sim")) +
        " & sim=$!; for i in $(seq 100); do [ -s " + Quote(dir.Path("ready")) +
        " ] && break; sleep 0.1; done; KORVANTO_COM2=" + Quote(link) + " " +
        Quote(Installed("bin/korvanto-cli")) + " -q --erase --write " + Quote(image) +
        "; status=$?; kill $sim; wait $sim; cat " + Quote(dir.Path("sim")) + "; exit $status");
    EXPECT_EQ(tried.status, 0) << tried.output;
    EXPECT_NE(tried.output.find("EXPECT flash matches"), std::string::npos) << tried.output;
}

TEST_F(InstalledTree, CliManualPageRendersCleanlyWithEveryOptionAndStatus) {
    std::string page = Installed("share/man/man1/korvanto-cli.1.gz");
    ExpectRendersWithoutWarnings(page);
    std::string text = ReadGzipped(page);
    const char* const kMentioned[] = {
        "\\-\\-port",
        "\\-\\-test",
        "\\-\\-erase",
        "\\-\\-blank",
        "\\-\\-write",
        "\\-\\-verify",
        "\\-\\-lock",
        "\\-\\-yes",
        "\\-\\-quiet",
        "\\-\\-force",
        "\\-\\-help",
        "\\-\\-version",
        "KORVANTO_COM",
        "COM2\t/dev/ttyS1",
        "srec_cat",
        ".SH EXIT STATUS",
        // a refused port: the access the udev rule gives, and the cause after the system's text
        "60\\-korvanto.rules",
        "sudo adduser $USER dialout",
        "Die Schnittstelle ist belegt von picocom (PID 4711).",
    };
    for (const char* pszText : kMentioned)
        EXPECT_NE(text.find(pszText), std::string::npos) << pszText;
    for (int status = 0; status <= 5; ++status)
        EXPECT_NE(text.find(".TP\n.B " + std::to_string(status) + "\n"), std::string::npos)
            << "status " << status;
    EXPECT_EQ(text.rfind(std::string(".TH KORVANTO-CLI 1 \"1999-01-11\" \"Korvanto ") +
                             FindVersionString("ProductVersion") + "\"",
                         0),
              0u);
}

// What bash offers after the words typed so far, with the installed completion loaded.
struct CompletionCase {
    const char* words; // the command line up to the cursor, the last word being completed
    const char* offered;
};

const CompletionCase kCompletions[] = {
    {"korvanto-cli --ve", "--verify --version"},
    {"korvanto-cli -p CO", "COM1 COM2 COM3 COM4"},
    {"korvanto-cli --port COM", "COM1 COM2 COM3 COM4"},
    {"korvanto-cli -p com2 --erase --port COM4 -p CO", "COM1 COM3"},
    {"korvanto-cli --write bl", "blink.S19 blink.bin blink.hex blink.ihx blink.srec blinkdir"},
    {"korvanto-cli --erase --verify bl",
     "blink.S19 blink.bin blink.hex blink.ihx blink.srec blinkdir"},
    {"korvanto-cli -", "--blank --erase --force --help --json --lock --port --quiet --records "
                       "--repeat --serial --serial-list --serial-start --serial-step --since "
                       "--station --station-name --test --verify --version --write --yes -h -p "
                       "-q"},
    {"korvanto-cli --records j", "jsonl"},
    // bash splits a word at its colon: "--serial 0x7F0:u3" reaches the completion so.
    {"korvanto-cli --write blink.bin --serial 0x7F0 : u3", "u32be u32le"},
    {"korvanto-cli --serial-list bl",
     "blink.S19 blink.asm blink.bin blink.hex blink.ihx blink.lst blink.srec blinkdir"},
};

TEST_F(InstalledTree, BashCompletionOffersOptionsPortsAndImages) {
    if (!HaveTool("bash"))
        GTEST_SKIP() << "no bash";
    TempDir work;
    for (const char* name : {"blink.bin", "blink.hex", "blink.ihx", "blink.S19", "blink.srec",
                             "blink.lst", "blink.asm"})
        std::ofstream(work.Path(name)) << "x";
    fs::create_directory(work.Path("blinkdir"));
    for (const CompletionCase& c : kCompletions) {
        SCOPED_TRACE(c.words);
        const std::string script =
            "cd " + Quote(work.Path("")) + " && source " +
            Quote(Installed("share/bash-completion/completions/korvanto-cli")) +
            " && read -ra COMP_WORDS <<<" + Quote(c.words) +
            " && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _korvanto_cli && "
            "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '";
        CommandResult offered = RunShell("bash -c " + Quote(script));
        EXPECT_EQ(offered.status, 0) << offered.output;
        EXPECT_EQ(offered.output, std::string(c.offered) + "\n");
    }
}

TEST_F(InstalledTree, InstalledCliRunsAndTellsItsVersion) {
    CommandResult version = RunShell(Quote(Installed("bin/korvanto-cli")) + " --version");
    EXPECT_EQ(version.status, 0) << version.output;
    EXPECT_EQ(version.output.rfind(std::string("korvanto-cli ") + KORVANTO_PROJECT_VERSION + " (" +
                                       FindVersionString("FileVersion") + ")\n",
                                   0),
              0u)
        << version.output;
}

// --- Version data: the build's version is the version block's ----------------------

TEST(VersionData, ProjectVersionIsTheFixedFileVersion) {
    const WORD* v = GetVersionInfo().fixed.wFileVersion;
    std::string dotted = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                         std::to_string(v[2]) + "." + std::to_string(v[3]);
    EXPECT_EQ(dotted, KORVANTO_PROJECT_VERSION);
}

// --- The Debian package -----------------------------------------------------------

// The package as cpack builds it from the build tree, once for these tests.
class DebianPackage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pOut = new TempDir;
        s_built = RunShell("cd " + Quote(KORVANTO_BUILD_DIR) + " && " + Quote(KORVANTO_CPACK) +
                           " -G DEB -B " + Quote(s_pOut->Path("")));
        s_deb = s_pOut->Path(std::string("korvanto_") + KORVANTO_PROJECT_VERSION + "_amd64.deb");
        if (!fs::exists(s_deb)) // another architecture
            for (const auto& entry : fs::directory_iterator(s_pOut->Path("")))
                if (entry.path().extension() == ".deb")
                    s_deb = entry.path().string();
    }
    static void TearDownTestSuite() {
        delete s_pOut;
        s_pOut = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_built.status, 0) << s_built.output; }
    // A file of the package's as text ("" when the package has none).
    static std::string Packaged(const std::string& path) {
        return RunShell("dpkg-deb --fsys-tarfile " + Quote(s_deb) + " | tar -xOf - " +
                        Quote("./" + path) + " 2>/dev/null")
            .output;
    }

    static TempDir* s_pOut;
    static CommandResult s_built;
    static std::string s_deb;
};

TempDir* DebianPackage::s_pOut = nullptr;
CommandResult DebianPackage::s_built;
std::string DebianPackage::s_deb;

TEST_F(DebianPackage, HoldsTheInstalledFilesAndDependsOnQt) {
    CommandResult contents = RunShell("dpkg-deb -c " + Quote(s_deb));
    ASSERT_EQ(contents.status, 0) << contents.output;
    for (const char* pszFile : kInstalledFiles)
        EXPECT_NE(contents.output.find(std::string("./usr/") + pszFile), std::string::npos)
            << pszFile;
    // Without an X server, the panel needs Qt's Wayland platform.
    CommandResult recommends = RunShell("dpkg-deb -f " + Quote(s_deb) + " Recommends");
    EXPECT_NE(recommends.output.find("qt6-wayland"), std::string::npos) << recommends.output;
    CommandResult depends = RunShell("dpkg-deb -f " + Quote(s_deb) + " Depends");
    EXPECT_NE(depends.output.find("libqt6widgets6"), std::string::npos) << depends.output;
    EXPECT_NE(depends.output.find("libc6"), std::string::npos) << depends.output;
    // korvanto-cli's station keeps its store with the system's SQLite.
    EXPECT_NE(depends.output.find("libsqlite3-0"), std::string::npos) << depends.output;
    CommandResult name = RunShell("dpkg-deb -f " + Quote(s_deb) + " Package Version");
    EXPECT_EQ(name.output,
              std::string("Package: korvanto\nVersion: ") + KORVANTO_PROJECT_VERSION + "\n");
    TempDir out;
    // The maintainer scripts are the project's own, executable.
    CommandResult control =
        RunShell("dpkg-deb -e " + Quote(s_deb) + " " + Quote(out.Path("DEBIAN")));
    ASSERT_EQ(control.status, 0) << control.output;
    for (const char* pszScript : {"postinst", "postrm"}) {
        SCOPED_TRACE(pszScript);
        const std::string script = out.Path(std::string("DEBIAN/") + pszScript);
        EXPECT_EQ(ReadText(script),
                  ReadText(std::string(KORVANTO_SOURCE_DIR "/packaging/debian/") + pszScript));
        EXPECT_EQ(access(script.c_str(), X_OK), 0);
    }
    // The long description is flowing text: a line indented by more than one blank
    // would be shown as it stands, as a line of its own.
    CommandResult description = RunShell("dpkg-deb -f " + Quote(s_deb) + " Description");
    std::istringstream lines(description.output);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line))
        EXPECT_EQ(line.rfind("  ", 0), std::string::npos) << line;
}

// lintian, Debian's own package check, finds no error and no warning. Of its notes,
// none says that a program carries the compiler's notes or, in a build with Debian's
// hardening flags (all but the sanitizers'), lacks one of them.
TEST_F(DebianPackage, PassesLintian) {
    ASSERT_TRUE(HaveTool("lintian")) << "lintian is missing: scripts/setup installs it";
    CommandResult lintian = RunShell("lintian -I " + Quote(s_deb));
    std::istringstream lines(lintian.output);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
        EXPECT_EQ(line.find("binary-has-unneeded-section"), std::string::npos) << line;
        if (KORVANTO_HARDENED) {
            EXPECT_EQ(line.find("hardening-no-"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(lintian.status, 0) << lintian.output;
}

// The copyright file in Debian's machine-readable format, with LICENSE's holder and its
// whole text (as a field's continuation lines: indented, a blank line as " .").
TEST_F(DebianPackage, CopyrightFileCarriesTheLicence) {
    const std::string copyright = Packaged("usr/share/doc/korvanto/copyright");
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u)
        << copyright;
    const std::string licence = ReadText(KORVANTO_SOURCE_DIR "/LICENSE");
    ASSERT_NE(licence.find("MIT License"), std::string::npos);
    const std::string holder = "Copyright (c) 1999 Korvanto-Projekt";
    EXPECT_NE(licence.find(holder), std::string::npos);
    EXPECT_NE(copyright.find("Files: *\nCopyright: 1999 Korvanto-Projekt\nLicense: Expat\n"),
              std::string::npos)
        << copyright;
    const size_t at = copyright.find("\nLicense: Expat\n ");
    ASSERT_NE(at, std::string::npos) << copyright;
    std::istringstream fieldLines(copyright.substr(at + std::string("\nLicense: Expat\n").size()));
    std::string text, line;
    while (std::getline(fieldLines, line) && !line.empty()) {
        // A line of blanks alone would end the field (and the paragraph) for a reader.
        EXPECT_NE(line.find_first_not_of(' '), std::string::npos) << "a blank line in the licence";
        text += (line == " ." ? "" : line.substr(1)) + "\n";
    }
    EXPECT_EQ(text, licence.substr(licence.find("Permission ")));
}

// The changelog of a native package: gzipped, in Debian's format, its latest entry for
// this version by the package's maintainer.
TEST_F(DebianPackage, ChangelogNamesThisVersion) {
    CommandResult changelog = RunShell("dpkg-deb --fsys-tarfile " + Quote(s_deb) +
                                       " | tar -xOf - ./usr/share/doc/korvanto/changelog.gz"
                                       " | gzip -dc");
    ASSERT_EQ(changelog.status, 0) << changelog.output;
    EXPECT_EQ(changelog.output.rfind(std::string("korvanto (") + KORVANTO_PROJECT_VERSION +
                                         ") unstable; urgency=medium\n",
                                     0),
              0u)
        << changelog.output;
    CommandResult maintainer = RunShell("dpkg-deb -f " + Quote(s_deb) + " Maintainer");
    EXPECT_EQ(maintainer.output, "Korvanto-Projekt <korvanto@example.org>\n");
    EXPECT_NE(changelog.output.find(
                  "\n -- " + maintainer.output.substr(0, maintainer.output.size() - 1) + "  "),
              std::string::npos)
        << changelog.output;
}

// The package's scripts, as dpkg calls them: after installing (postinst configure) and
// after removing (postrm remove) they have udev reload its rules and re-trigger the ttys,
// quietly; without udev (a chroot: no udevadm, or one that cannot reach a running udev)
// they succeed and say nothing. udevadm is a stand-in that notes its arguments: the real
// one would re-trigger this machine's devices.
struct ScriptCase {
    const char* name;
    const char* script;
    const char* arg;
    const char* udevadm; // "" none; else the stand-in's exit status for "control"
    int status;
    const char* calls; // the stand-in's arguments, one call a line
    const char* said;  // on stdout and stderr
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kReloadAndTrigger =
    "control --reload-rules\ntrigger --subsystem-match=tty --action=change\n";

const ScriptCase kScriptCases[] = {
    {"InstalledReloadsAndTriggers", "postinst", "configure", "0", 0, kReloadAndTrigger, ""},
    {"RemovedReloadsAndTriggers", "postrm", "remove", "0", 0, kReloadAndTrigger, ""},
    {"InstalledWithoutUdevadm", "postinst", "configure", "", 0, "", ""},
    {"RemovedWithoutUdevadm", "postrm", "remove", "", 0, "", ""},
    {"InstalledWithoutRunningUdev", "postinst", "configure", "1", 0, "control --reload-rules\n",
     ""},
    {"RemovedWithoutRunningUdev", "postrm", "remove", "1", 0, "control --reload-rules\n", ""},
    {"UpgradeAborted", "postinst", "abort-upgrade", "0", 0, "", ""},
    {"Purged", "postrm", "purge", "0", 0, "", ""},
    {"UnknownStepInstalling", "postinst", "frobnicate", "0", 1, "",
     "postinst called with unknown argument 'frobnicate'\n"},
    {"UnknownStepRemoving", "postrm", "frobnicate", "0", 1, "",
     "postrm called with unknown argument 'frobnicate'\n"},
};

class MaintainerScript : public testing::TestWithParam<ScriptCase> {};

TEST_P(MaintainerScript, AppliesTheUdevRuleQuietlyOrNotAtAll) {
    const ScriptCase& c = GetParam();
    TempDir dir;
    const std::string bin = dir.Path("bin");
    fs::create_directory(bin);
    const std::string calls = dir.Path("calls");
    if (*c.udevadm) {
        std::ofstream(bin + "/udevadm")
            << "#!/bin/sh\necho \"$*\" >>" << Quote(calls) << "\n"
            << "if [ \"$1\" = control ] && [ " << c.udevadm << " != 0 ]; then\n"
            << "  echo 'Failed to send reload request: No such file or directory' >&2; exit 1\n"
            << "fi\n";
        fs::permissions(bin + "/udevadm", fs::perms::owner_all);
    }
    const std::string script = std::string(KORVANTO_SOURCE_DIR "/packaging/debian/") + c.script;
    CommandResult run =
        RunShell("env PATH=" + Quote(bin) + " /bin/sh " + Quote(script) + " " + c.arg);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(run.output, c.said);
    EXPECT_EQ(ReadText(calls), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Steps, MaintainerScript, testing::ValuesIn(kScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- scripts/demo without a display --------------------------------------------------

std::string DemoCommand() {
    return "exec env -u DISPLAY -u WAYLAND_DISPLAY KORVANTO_BUILD_DIR=" +
           Quote(KORVANTO_BUILD_DIR) + " " + Quote(KORVANTO_SOURCE_DIR "/scripts/demo") +
           " --no-build";
}

// A pgrep pattern for processes that name the folder, which does not match itself.
std::string NamingProcesses(const std::string& folder) {
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash + 1 >= folder.size())
        return Quote(folder);
    return Quote(folder.substr(0, slash + 1) + "[" + folder[slash + 1] + "]" +
                 folder.substr(slash + 2));
}

// The work folder that the demo names in its first line ("... on DIR/com2 ...").
std::string WorkDir(const std::string& output) {
    const std::string key = "simulated device on ";
    size_t at = output.find(key);
    if (at == std::string::npos)
        return "";
    size_t end = output.find("/com2", at);
    return end == std::string::npos ? "" : output.substr(at + key.size(), end - at - key.size());
}

TEST(Demo, WritesTheSampleOnTheSimulatedDeviceAndNamesAMidRunScreenshot) {
    CommandResult demo = RunShell(DemoCommand());
    ASSERT_EQ(demo.status, 0) << demo.output;
    const char* const kLines[] = {
        "LINE baud=1200 bits=8 parity=none stop=1 result=ok",
        "name=erase result=ok",
        "name=write data=67 result=ok",
        "name=verify data=67 result=ok",
        "EXPECT flash matches",
        "demo: the simulated flash matches the image",
    };
    for (const char* pszLine : kLines)
        EXPECT_NE(demo.output.find(pszLine), std::string::npos) << pszLine << "\n" << demo.output;
    // It ends with the programmed flash running in the 8051 simulator, at the rate that
    // the sample's source gives.
    auto bytes = TempDir::ReadFile(KORVANTO_BUILD_DIR "/sample/blink.toggle-ms");
    std::string toggle(bytes.begin(), bytes.end());
    ASSERT_FALSE(toggle.empty());
    toggle.erase(toggle.find_last_not_of('\n') + 1);
    std::string last = demo.output.substr(0, demo.output.find_last_not_of('\n') + 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last, "demo: the simulated chip runs the image: P1.0 toggles every " + toggle + " ms")
        << demo.output;
    EXPECT_EQ(demo.output.find("BOX "), std::string::npos) << "a message box was shown";
    const std::string key = "screenshot taken mid-run: ";
    size_t at = demo.output.find(key);
    ASSERT_NE(at, std::string::npos) << demo.output;
    std::string shot = demo.output.substr(at + key.size());
    shot = shot.substr(0, shot.find('\n'));
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(shot), "PNG")) << shot;
    EXPECT_GT(image.width(), 200);
    // The simulator and its pseudo-terminal are gone with the work folder.
    std::string work = WorkDir(demo.output);
    ASSERT_FALSE(work.empty());
    EXPECT_FALSE(fs::exists(work));
    EXPECT_NE(RunShell("pgrep -f " + NamingProcesses(work)).status, 0)
        << "a process of the demo is left";
}

TEST(Demo, StoppedWhileTheSimulatorRunsLeavesNothingBehind) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl("/bin/sh", "sh", "-c", DemoCommand().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string output;
    char c;
    // Stopped as soon as the simulator is up and the panel is being started.
    while (output.find("demo: korvanto") == std::string::npos && read(fds[0], &c, 1) == 1)
        output += c;
    std::string work = WorkDir(output);
    ASSERT_FALSE(work.empty()) << output;
    // sh -c execs the demo itself, so pid is the demo's.
    kill(pid, SIGTERM);
    while (read(fds[0], &c, 1) == 1)
        output += c;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_FALSE(fs::exists(work)) << output;
    EXPECT_NE(RunShell("pgrep -f " + NamingProcesses(work)).status, 0)
        << "a process of the demo is left";
}

} // namespace
