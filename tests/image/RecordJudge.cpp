// srec_cat as the judge of the record reader: random record files (RecordGenerator) are
// read by the reader as korvanto-cli and the panel read them (CImageFile) and converted
// by srec_cat FILE -fill 0xFF 0 -maximum-address FILE -o OUT -binary, the conversion
// the README gives. srec_cat reads the file's plain twin: the same records with upper-case
// record letters and no byte order mark, which it would skip as lines of rubbish.
//
//   record-judge FIRST COUNT   judges the files of seeds FIRST to FIRST + COUNT - 1
//
// The verdict on each file:
//   - srec_cat refuses it: the reader refuses it too;
//   - srec_cat converts it: the reader gives the same image byte for byte, or refuses it
//     by one of the rules on which it is stricter on purpose (kStricter), each counted.
//     Where srec_cat said no warning, only the rules it passes over in silence may
//     refuse (a record after an Intel HEX end record, data beyond 0xFFFF).
// Anything else is a disagreement: the file, both results and the seed are printed, and
// the status is 1. The last line counts the files of each verdict.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "image/CImageFile.h"
#include "tests/image/RecordGenerator.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// The rules on which the reader refuses what srec_cat converts, by what the reader says.
struct Stricter {
    const char* name;
    const char* said;  // part of the reader's fault
    bool bSilentJudge; // srec_cat may convert such a file without a warning
};

const Stricter kStricter[] = {
    {"no end record, no final count", "kein Endesatz", false},
    {"a record after the end record", "ein Satz nach dem Endesatz", true},
    {"data beyond 0xFFFF", "jenseits von 0xFFFF", true},
    {"no data", "kein Datensatz mit Daten", false},
    {"a line that is no record", "die Zeile beginnt nicht mit", false},
};

struct Judged {
    int nStatus = -1;
    bool bWarned = false;
    std::string err;
    std::vector<unsigned char> image;
};

Judged RunSrecCat(const TempDir& dir, const std::string& plain, bool bIntel) {
    const char* pszFormat = bIntel ? "-Intel" : "-Motorola";
    const std::string out = dir.Path("out.bin"), err = dir.Path("err.txt");
    std::vector<std::string> args = {KORVANTO_SREC_CAT,
                                     "-disable-sequence-warnings",
                                     plain,
                                     pszFormat,
                                     "-fill",
                                     "0xFF",
                                     "0",
                                     "-maximum-address",
                                     plain,
                                     pszFormat,
                                     "-o",
                                     out,
                                     "-binary"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::remove(out.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Judged judged;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        judged.nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const std::vector<unsigned char> text = TempDir::ReadFile(err);
    judged.err.assign(text.begin(), text.end());
    judged.bWarned = judged.err.find("warning") != std::string::npos;
    judged.image = TempDir::ReadFile(out);
    return judged;
}

class Judge {
public:
    bool File(std::uint32_t nSeed);
    void Summary(std::uint32_t nFirst, std::uint32_t nCount, double dSeconds) const;

private:
    bool Disagree(std::uint32_t nSeed, const GeneratedFile& file, const CImageFile& reader,
                  const Judged& judged, const char* pszWhy);

    TempDir m_dir;
    unsigned m_nEqual = 0, m_nBothRefused = 0, m_nDisagreements = 0;
    std::map<std::string, unsigned> m_stricter;
};

bool Judge::File(std::uint32_t nSeed) {
    const GeneratedFile file = GenerateRecordFile(nSeed);
    const std::string path = m_dir.WriteText(file.bIntel ? "f.hex" : "f.s19", file.text);
    const std::string plain = m_dir.WriteText(file.bIntel ? "p.hex" : "p.s19", file.plain);
    CImageFile reader;
    const bool bRead = reader.Read(path, 0x10000);
    const Judged judged = RunSrecCat(m_dir, plain, file.bIntel);
    if (judged.nStatus < 0)
        return Disagree(nSeed, file, reader, judged, "srec_cat did not run");
    if (judged.nStatus != 0) {
        ++m_nBothRefused;
        return bRead ? Disagree(nSeed, file, reader, judged, "srec_cat refuses, the reader reads")
                     : true;
    }
    if (bRead) {
        if (reader.m_eFormat == CImageFile::Format::Raw || reader.m_bytes != judged.image)
            return Disagree(nSeed, file, reader, judged, "the images differ");
        ++m_nEqual;
        return true;
    }
    for (const Stricter& rule : kStricter) {
        if (reader.m_strFault.find(rule.said) == std::string::npos)
            continue;
        if (!judged.bWarned && !rule.bSilentJudge)
            break;
        ++m_stricter[rule.name];
        return true;
    }
    return Disagree(nSeed, file, reader, judged, "the reader refuses what srec_cat converts");
}

bool Judge::Disagree(std::uint32_t nSeed, const GeneratedFile& file, const CImageFile& reader,
                     const Judged& judged, const char* pszWhy) {
    if (++m_nDisagreements <= 5)
        std::printf("disagreement, seed %u (%s): %s\n--- file\n%s--- reader: %s, %zu bytes\n"
                    "--- srec_cat: status %d, %zu bytes\n%s\n",
                    static_cast<unsigned>(nSeed), file.what.c_str(), pszWhy, file.text.c_str(),
                    reader.m_strFault.empty() ? "read" : reader.m_strFault.c_str(),
                    reader.m_bytes.size(), judged.nStatus, judged.image.size(), judged.err.c_str());
    return false;
}

void Judge::Summary(std::uint32_t nFirst, std::uint32_t nCount, double dSeconds) const {
    std::string strStricter;
    unsigned nStricter = 0;
    for (const auto& [name, n] : m_stricter) {
        strStricter +=
            std::string(strStricter.empty() ? "" : ", ") + name + " " + std::to_string(n);
        nStricter += n;
    }
    std::printf("record-judge: seeds %u to %u: %u files in %.1f s: %u images equal, %u refused by "
                "both, %u refused by the reader alone on purpose (%s), %u disagreements\n",
                static_cast<unsigned>(nFirst), static_cast<unsigned>(nFirst + nCount - 1),
                static_cast<unsigned>(nCount), dSeconds, m_nEqual, m_nBothRefused, nStricter,
                strStricter.c_str(), m_nDisagreements);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: record-judge FIRST COUNT\n");
        return 2;
    }
    const auto nFirst = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto nCount = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto start = std::chrono::steady_clock::now();
    Judge judge;
    bool bAgreed = true;
    for (std::uint32_t n = 0; n < nCount; ++n)
        bAgreed = judge.File(nFirst + n) && bAgreed;
    judge.Summary(nFirst, nCount,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return bAgreed ? 0 : 1;
}
