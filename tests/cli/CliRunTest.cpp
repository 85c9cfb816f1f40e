// Command lines against the simulated device: what reaches the device, in which order,
// and the exit status.
#include <algorithm>

#include "tests/cli/CliTestSupport.h"

namespace {

// In a case's arguments @IMG@ is a 67-byte image, @IMG2@ a 5-byte one, @DEV@ the
// simulated device's own path (not COM2), @LINK@ a symbolic link to it (as
// /dev/serial/by-id/... are).
struct RunCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> commands; // as the simulated device decodes them
    std::vector<std::string> summary;  // stdout, line by line
};

// Cases are named by their name alone.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

const RunCase kRunCases[] = {
    {"EraseWriteVerify",
     {"--port", "COM2", "--erase", "--write", "@IMG@", "--verify", "@IMG@"},
     {"name=erase result=ok", "name=write data=67 result=ok", "name=verify data=67 result=ok"},
     {"Löschen: 3 Bytes gesendet.",
      "Schreiben: 70 Bytes gesendet: der Befehl und 67 Bytes aus @IMG@ (roh, 0x0000–0x0042).",
      "Vergleichen: 70 Bytes gesendet: der Befehl und 67 Bytes aus @IMG@ (roh, 0x0000–0x0042). Das "
      "Ergebnis zeigt nur das "
      "Programmiergerät."}},
    {"EveryJobInThePanelsOrderWhateverTheOptionOrder",
     {"--lock", "--yes", "--verify", "@IMG@", "--write", "@IMG@", "--blank", "--erase", "--test"},
     {"name=transfer-test data=255 result=ok", "name=erase result=ok",
      "name=verify data=2048 result=ok", "name=write data=67 result=ok",
      "name=verify data=67 result=ok", "name=lock-bits result=ok"},
     {"Übertragungstest: 258 Bytes gesendet.", "Löschen: 3 Bytes gesendet.",
      "Leer-Test: 2051 Bytes gesendet. Das Ergebnis zeigt nur das Programmiergerät.",
      "Schreiben: 70 Bytes gesendet: der Befehl und 67 Bytes aus @IMG@ (roh, 0x0000–0x0042).",
      "Vergleichen: 70 Bytes gesendet: der Befehl und 67 Bytes aus @IMG@ (roh, 0x0000–0x0042). Das "
      "Ergebnis zeigt nur das "
      "Programmiergerät.",
      "Schreibschutz: 3 Bytes gesendet."}},
    {"DevicePathOpensLikeCom2",
     {"--port", "@DEV@", "--test"},
     {"name=transfer-test data=255 result=ok"},
     {"Übertragungstest: 258 Bytes gesendet."}},
    {"LinkToTheDeviceOpensLikeCom2",
     {"--erase", "-p", "@LINK@"},
     {"name=erase result=ok"},
     {"Löschen: 3 Bytes gesendet."}},
    {"ShortOptionsAndAnyCase", {"-qpcom2", "--blank"}, {"name=verify data=2048 result=ok"}, {}},
    {"LongOptionsWithValues",
     {"--port=COM2", "--write=@IMG2@", "--verify=@IMG@"},
     {"name=write data=5 result=ok", "name=verify data=67 result=differs addr=0x0000 flash=0x80 "
                                     "sent=0x02"},
     {"Schreiben: 8 Bytes gesendet: der Befehl und 5 Bytes aus @IMG2@ (roh, 0x0000–0x0004).",
      "Vergleichen: 70 Bytes gesendet: der Befehl und 67 Bytes aus @IMG@ (roh, 0x0000–0x0042). Das "
      "Ergebnis zeigt nur das "
      "Programmiergerät."}},
};

class CliRun : public CliTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(CliRun, SendsTheJobsAndSaysWhatWasSent) {
    const RunCase& c = GetParam();
    StartSim();
    const std::string img = Image("blink.bin", std::vector<unsigned char>(67, 0x02));
    const std::string img2 = RawImage("five.bin", 5);
    auto substitute = [&](const std::string& s) {
        return Fill(s, {{"IMG", img}, {"IMG2", img2}, {"DEV", Device()}, {"LINK", m_link}});
    };
    std::vector<std::string> args;
    std::transform(c.args.begin(), c.args.end(), std::back_inserter(args), substitute);
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(StopSim(), c.commands) << m_sim->Report();
    std::vector<std::string> summary;
    std::transform(c.summary.begin(), c.summary.end(), std::back_inserter(summary), substitute);
    EXPECT_EQ(Lines(result.out), summary);
}

INSTANTIATE_TEST_SUITE_P(Table, CliRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The device goes away after the erase: every later job fails with its own report and
// still runs, as in the panel; the run says so in its status.
TEST_F(CliRun, AFailedJobDoesNotStopTheNextAndGivesStatus1) {
    StartSim({"--exit-after", "1"});
    const std::string img = RawImage("blink.bin", 67);
    const CliResult result = Run({"--erase", "--write", img, "--verify", img, "--lock", "--yes"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(StopSim(), std::vector<std::string>{"name=erase result=ok"});
    EXPECT_EQ(Lines(result.out), (std::vector<std::string>{
                                     "Löschen: 3 Bytes gesendet.",
                                     "Schreiben: fehlgeschlagen (Meldung oben).",
                                     "Vergleichen: fehlgeschlagen (Meldung oben).",
                                     "Schreibschutz: fehlgeschlagen (Meldung oben).",
                                 }));
    // Each failed job reported once, the lock-bits notice came all the same.
    size_t nReports = 0;
    for (size_t at = 0;
         (at = result.err.find("Schwerer Fehler: Fehler beim Schreiben", at)) != std::string::npos;
         ++at)
        ++nReports;
    EXPECT_EQ(nReports, 3u) << result.err;
    EXPECT_TRUE(Holds(result.err, "Achtung: Für das Beschreiben der Lock-Bits")) << result.err;
}

// COM numbers beyond the panel's four map as the panel maps those: KORVANTO_COMn names
// the device. Only the variable of the port given counts.
TEST_F(CliRun, AnyComNumberMapsThroughItsOwnVariable) {
    StartSim();
    for (const std::string port : {"com12", "COM256"}) {
        std::vector<std::string> env;
        for (const std::string n : {"2", "12", "256"})
            env.push_back("KORVANTO_COM" + n + "=" +
                          (port.substr(3) == n ? m_link : "/nonexistent/korvanto-com" + n));
        const CliResult result = RunCli({"-p", port, "--erase"}, env);
        EXPECT_EQ(result.status, 0) << port << ": " << result.err;
    }
    EXPECT_EQ(StopSim(), (std::vector<std::string>{"name=erase result=ok", "name=erase result=ok"}))
        << m_sim->Report();
}

} // namespace
