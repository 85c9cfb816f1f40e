// korvanto-sim's command line, parsed on its own: every option reaches its own field,
// and each fault is refused with its complaint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace {

// Everything one parse returns, so that a test can check the result, the fields and the complaint
// together.
struct Parsed {
    SimParse result;
    SimOptions options;
    std::string complaint;
};

// Puts the program name first, where a real command line has it. The result starts as Bad and the
// options start default-constructed, so a field the parser does not set keeps its SimOptions
// default.
Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "korvanto-sim");
    Parsed p{SimParse::Bad, {}, {}};
    p.result = ParseSimOptions(static_cast<int>(args.size()), args.data(), p.options, p.complaint);
    return p;
}

TEST(SimOptions, EveryOptionReachesItsOwnField) {
    // Each option gets its own value, so a value that lands in the wrong field fails one check.
    // 13.5 shows that fractions are accepted, and the 0 for --tolerance shows that zero is.
    Parsed p = Parse({"--link",          "L",  "--flash-in",   "I",  "--flash-out",  "O",
                      "--expect",        "E",  "--report",     "R",  "--ready-file", "Y",
                      "--idle-exit",     "11", "--exit-after", "12", "--stream-gap", "13.5",
                      "--stream-settle", "14", "--tolerance",  "0"});
    ASSERT_EQ(p.result, SimParse::Run) << p.complaint;
    const SimOptions& o = p.options;
    EXPECT_EQ(o.link, "L");
    // --link and --port fill separate fields; the unused one stays empty.
    EXPECT_EQ(o.port, "");
    EXPECT_EQ(o.flashIn, "I");
    EXPECT_EQ(o.flashOut, "O");
    EXPECT_EQ(o.expect, "E");
    EXPECT_EQ(o.report, "R");
    EXPECT_EQ(o.readyFile, "Y");
    EXPECT_EQ(o.idleExitMs, 11);
    EXPECT_EQ(o.exitAfter, 12);
    EXPECT_EQ(o.model.streamGapMs, 13.5);
    EXPECT_EQ(o.model.streamSettleMs, 14);
    EXPECT_EQ(o.model.toleranceMs, 0);
}

TEST(SimOptions, LeftOutOptionsKeepTheirDefaults) {
    Parsed p = Parse({"--port", "/dev/ttyUSB1"});
    ASSERT_EQ(p.result, SimParse::Run) << p.complaint;
    EXPECT_EQ(p.options.port, "/dev/ttyUSB1");
    EXPECT_EQ(p.options.link, "");
    // Negative means unset for both of these counts; the three model times default to 15, 200 and
    // 5.
    EXPECT_LT(p.options.idleExitMs, 0);
    EXPECT_LT(p.options.exitAfter, 0);
    EXPECT_EQ(p.options.model.streamGapMs, 15);
    EXPECT_EQ(p.options.model.streamSettleMs, 200);
    EXPECT_EQ(p.options.model.toleranceMs, 5);
}

// -h or --help in the place of an option gives Help even when an unknown option follows. Right
// after --link, the same word is taken as the link's path.
TEST(SimOptions, HelpWhereAnOptionMayStandButNotAsAValue) {
    EXPECT_EQ(Parse({"--help"}).result, SimParse::Help);
    EXPECT_EQ(Parse({"--link", "L", "-h", "--bogus"}).result, SimParse::Help);
    Parsed value = Parse({"--link", "--help"});
    EXPECT_EQ(value.result, SimParse::Run);
    EXPECT_EQ(value.options.link, "--help");
}

struct BadCase {
    const char* name;
    std::vector<const char*> args;
    const char* complaint;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class SimOptionsRefused : public ::testing::TestWithParam<BadCase> {};

// Each case must be refused with exactly its complaint text.
TEST_P(SimOptionsRefused, WithItsComplaint) {
    Parsed p = Parse(GetParam().args);
    EXPECT_EQ(p.result, SimParse::Bad);
    EXPECT_EQ(p.complaint, GetParam().complaint);
}

// Giving both --link and --port earns the same complaint as giving neither. Empty leaves a
// trailing space after the option's name. 1e19 is larger than any 64-bit signed value. In
// FirstFaultWins, --bogus comes before --help, so the parse gives Bad, not Help.
const BadCase kBadCases[] = {
    {"Nothing", {}, "one of --link PATH and --port DEVICE is required"},
    {"LinkAndPort",
     {"--link", "L", "--port", "P"},
     "one of --link PATH and --port DEVICE is required"},
    {"MissingValue", {"--link", "L", "--expect"}, "--expect needs a value"},
    {"Unknown", {"--link", "L", "--bogus", "1"}, "bad option --bogus 1"},
    {"WordForNumber", {"--link", "L", "--idle-exit", "soon"}, "bad option --idle-exit soon"},
    {"TrailingText", {"--link", "L", "--tolerance", "5ms"}, "bad option --tolerance 5ms"},
    {"Negative", {"--link", "L", "--stream-gap", "-1"}, "bad option --stream-gap -1"},
    {"Empty", {"--link", "L", "--exit-after", ""}, "bad option --exit-after "},
    // No time or count means these; as a whole number they are undefined.
    {"Infinite", {"--link", "L", "--idle-exit", "inf"}, "bad option --idle-exit inf"},
    {"NotANumber", {"--link", "L", "--stream-settle", "nan"}, "bad option --stream-settle nan"},
    {"BeyondALong", {"--link", "L", "--exit-after", "1e19"}, "bad option --exit-after 1e19"},
    {"FirstFaultWins", {"--bogus", "1", "--help"}, "bad option --bogus 1"},
};

// Names each instance after its case, e.g. Table/SimOptionsRefused.WithItsComplaint/Negative.
INSTANTIATE_TEST_SUITE_P(Table, SimOptionsRefused, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
