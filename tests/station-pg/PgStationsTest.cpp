// korvanto-cli's stations on a PostgreSQL server of the test's own, against simulated
// devices: three stations at once with four ports each, the server stopped in the middle
// of a session and started again, and the refusals before any port opens.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

#include "station/CPgStore.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/device/SimProcess.h"
#include "tests/station-pg/PgServer.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kPrompt = "Nächsten Chip einsetzen und Eingabe drücken (q: Ende)";
const char* const kAskAgain = "Eingabe: erneut versuchen (q: Ende)";
const size_t kPorts = 4;
const size_t kSerialAt = 8; // u32le at 0x0008, where the image holds 0xFF

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A station: korvanto-cli on a terminal of its own, with its own data folder (its local
// file) and four simulated devices, started anew for each chip so that each chip's flash
// is kept.
struct Station {
    std::string strName;
    std::string strData;
    std::vector<std::string> links;
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::unique_ptr<CliProcess> cli;
    std::vector<std::vector<unsigned char>> flashes; // every chip's, in order
    std::vector<std::string> flashFiles;             // of the chips on the devices now
};

class PgStations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Ok()) << m_server.Why();
        ASSERT_TRUE(m_server.StartPlant("station", "Kennwort-1", "werk")) << m_server.Why();
        m_strPassFile = PgServer::WritePassFile(m_dir.Path("pgpass"), "station", "Kennwort-1");
        ASSERT_NE(m_strPassFile, "");
        std::vector<unsigned char> image(16);
        for (size_t n = 0; n < image.size(); ++n)
            image[n] = static_cast<unsigned char>(0x20 + n);
        std::fill(image.begin() + kSerialAt, image.begin() + kSerialAt + 4, 0xFF);
        m_image = image;
        m_strImage = m_dir.WriteFile("zähler prog.bin", image);
    }

    std::string ConnInfo() const { return m_server.ConnInfo("station", "werk"); }
    std::vector<std::string> Sql(const std::string& sql) { return m_server.Sql(sql, "werk"); }

    // The server's counter started at nStart, as a plant does once.
    void StartCounter(uint64_t nStart) {
        setenv("PGPASSFILE", m_strPassFile.c_str(), 1);
        CPgStore store(ConnInfo(), m_dir.Path("setup.sqlite"), {"setup", 1, nullptr});
        CNumberSource source;
        source.eKind = CNumberSource::Kind::Counter;
        source.start = nStart;
        ASSERT_TRUE(store.Open(CStationStore::Access::Write) && store.SetNumbers(source))
            << store.Error();
    }

    Station& AddStation() {
        m_stations.push_back(std::make_unique<Station>());
        Station& station = *m_stations.back();
        const std::string strNumber = std::to_string(m_stations.size());
        station.strName = "Platz " + strNumber;
        station.strData = m_dir.Path("daten" + strNumber);
        for (size_t p = 0; p < kPorts; ++p)
            station.links.push_back(m_dir.Path("s" + strNumber + "p" + std::to_string(p)));
        return station;
    }

    std::vector<std::string> Env(const Station& station) const {
        std::vector<std::string> env = {"LC_ALL=C.UTF-8", "PGPASSFILE=" + m_strPassFile,
                                        "XDG_DATA_HOME=" + station.strData};
        for (size_t p = 0; p < kPorts; ++p)
            env.push_back("KORVANTO_COM" + std::to_string(p + 3) + "=" + station.links[p]);
        return env;
    }

    void StartCli(Station& station) {
        std::vector<std::string> args = {"--erase",       "--write",   m_strImage, "--serial",
                                         "0x0008:u32le",  "--station", ConnInfo(), "--station-name",
                                         station.strName, "--repeat"};
        for (size_t p = 0; p < kPorts; ++p)
            args.insert(args.end(), {"-p", "COM" + std::to_string(p + 3)});
        station.cli = std::make_unique<CliProcess>(args, Env(station), CliProcess::Io::Terminal);
    }

    // The station's devices for its next chips, each keeping its flash in a file of its own.
    void StartSims(Station& station) {
        station.sims.clear();
        station.flashFiles.clear();
        for (size_t p = 0; p < kPorts; ++p) {
            station.flashFiles.push_back(
                m_dir.Path("flash" + std::to_string(m_nFlashes++) + ".bin"));
            station.sims.push_back(std::make_unique<SimProcess>(std::vector<std::string>{
                "--link", station.links[p], "--flash-out", station.flashFiles.back()}));
            ASSERT_TRUE(station.sims.back()->WaitFor("READY", 10000))
                << station.sims.back()->Report();
        }
    }

    // The devices stopped: the commands each decoded, and the chips' flashes kept.
    size_t StopSims(Station& station) {
        size_t nCommands = 0;
        for (size_t p = 0; p < station.sims.size(); ++p) {
            station.sims[p]->Stop(SIGTERM);
            size_t nOwn = 0;
            for (const std::string& line : station.sims[p]->Lines())
                nOwn += line.rfind("CMD ", 0) == 0 ? 1 : 0;
            if (nOwn > 0)
                station.flashes.push_back(TempDir::ReadFile(station.flashFiles[p]));
            nCommands += nOwn;
        }
        station.sims.clear();
        return nCommands;
    }

    bool WaitForPrompts(Station& station, size_t nPrompts, const char* pszPrompt = kPrompt) {
        return station.cli->WaitUntil(
            [&](const std::string& screen) { return Count(screen, pszPrompt) >= nPrompts; }, 60000);
    }

    // The chip's number in its flash, where the image had room for it.
    static uint64_t SerialIn(const std::vector<unsigned char>& flash) {
        uint64_t n = 0;
        for (size_t i = 0; i < 4 && kSerialAt + i < flash.size(); ++i)
            n |= uint64_t(flash[kSerialAt + i]) << (8 * i);
        return n;
    }

    // The flash holds the image with this number in place, and the rest erased.
    ::testing::AssertionResult HoldsImage(const std::vector<unsigned char>& flash) const {
        std::vector<unsigned char> want(2048, 0xFF);
        std::copy(m_image.begin(), m_image.end(), want.begin());
        for (size_t i = 0; i < 4; ++i)
            want[kSerialAt + i] = flash.size() > kSerialAt + i ? flash[kSerialAt + i] : 0;
        if (flash == want)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the flash is not the image with a number";
    }

    // The serial numbers of the server's records of chips sent, each once.
    std::map<uint64_t, int> SentOnServer() {
        std::map<uint64_t, int> sent;
        for (const std::string& serial :
             Sql("SELECT serial FROM korvanto.chips WHERE status = 'sent'"))
            ++sent[std::stoull(serial)];
        return sent;
    }

    TempDir m_dir;
    PgServer m_server;
    std::string m_strPassFile;
    std::string m_strImage;
    std::vector<unsigned char> m_image;
    std::vector<std::unique_ptr<Station>> m_stations;
    size_t m_nFlashes = 0;
};

// Three stations with four ports each, five cycles each, at once: every chip's number is
// in its flash, no number twice, and each chip has its record on the server, which
// --records reads as every station's.
TEST_F(PgStations, ThreeAtOnceShareOneRangeOfNumbers) {
    const size_t kStations = 3, kCycles = 5;
    StartCounter(1000);
    for (size_t s = 0; s < kStations; ++s) {
        Station& station = AddStation();
        StartSims(station);
    }
    for (auto& station : m_stations)
        StartCli(*station);
    for (size_t c = 1; c <= kCycles; ++c) {
        for (auto& station : m_stations) {
            ASSERT_TRUE(WaitForPrompts(*station, c)) << station->cli->Screen();
            EXPECT_EQ(StopSims(*station), 2 * kPorts) << "erase and write on every device";
            if (c < kCycles)
                StartSims(*station);
        }
        for (auto& station : m_stations)
            station->cli->Type(c < kCycles ? "\r" : "q\r");
    }
    std::set<uint64_t> inFlashes;
    for (auto& station : m_stations) {
        EXPECT_EQ(station->cli->Wait(30000), 0) << station->cli->Screen();
        ASSERT_EQ(station->flashes.size(), kPorts * kCycles);
        for (const auto& flash : station->flashes) {
            EXPECT_TRUE(HoldsImage(flash));
            EXPECT_TRUE(inFlashes.insert(SerialIn(flash)).second)
                << "the number " << SerialIn(flash) << " is in two flashes";
        }
    }
    const size_t kChips = kStations * kPorts * kCycles;
    EXPECT_EQ(inFlashes.size(), kChips);
    EXPECT_EQ(*inFlashes.begin(), 1000u);
    EXPECT_EQ(*inFlashes.rbegin(), 1000u + kChips - 1) << "the numbers without a gap";
    std::map<uint64_t, int> sent = SentOnServer();
    EXPECT_EQ(sent.size(), kChips);
    for (const auto& [nSerial, nRecords] : sent) {
        EXPECT_EQ(nRecords, 1) << nSerial;
        EXPECT_TRUE(inFlashes.count(nSerial)) << nSerial << " recorded, in no flash";
    }
    const CliResult records =
        RunCli({"--records", "jsonl", "--station", ConnInfo()}, {"PGPASSFILE=" + m_strPassFile});
    EXPECT_EQ(records.status, 0) << records.err;
    EXPECT_EQ(Lines(records.out).size(), kChips);
    for (size_t s = 1; s <= kStations; ++s)
        EXPECT_EQ(Count(records.out, "\"station\":\"Platz " + std::to_string(s) + "\""),
                  kPorts * kCycles);
}

// The server stopped while a cycle's chips are under way: they finish, their records wait
// in the station's local file, the prompt tells that no number is taken, and the next
// cycle is refused (nothing sent) until the server answers again; then every record
// arrives once and no number comes twice.
TEST_F(PgStations, ServerAwayInTheMiddleThenBack) {
    StartCounter(1000);
    Station& station = AddStation();
    StartSims(station);
    StartCli(station);
    ASSERT_TRUE(WaitForPrompts(station, 1)) << station.cli->Screen();
    EXPECT_EQ(StopSims(station), 2 * kPorts);
    StartSims(station);
    station.cli->Type("B-2\r");
    for (auto& sim : station.sims)
        ASSERT_TRUE(sim->WaitFor("CMD n=1 code=0x12 name=erase", 30000)) << sim->Report();
    m_server.Stop();
    ASSERT_TRUE(WaitForPrompts(station, 2)) << station.cli->Screen();
    const std::string strLocal = station.strData + "/korvanto/station.sqlite";
    EXPECT_TRUE(Holds(station.cli->Screen(), "4 Aufzeichnungen warten in „" + strLocal + "“"))
        << station.cli->Screen();
    EXPECT_TRUE(
        Holds(station.cli->Screen(), "keine neue Nummer, solange der Server nicht antwortet"))
        << station.cli->Screen();
    EXPECT_EQ(StopSims(station), 2 * kPorts) << "the chips under way finished";

    StartSims(station);
    station.cli->Type("B-3\r");
    ASSERT_TRUE(WaitForPrompts(station, 1, kAskAgain)) << station.cli->Screen();
    EXPECT_TRUE(Holds(station.cli->Screen(), "„" + m_server.SocketDir() +
                                                 ":5432/werk“ ist nicht "
                                                 "erreichbar"))
        << station.cli->Screen();
    ASSERT_TRUE(m_server.Start()) << m_server.Why();
    station.cli->Type("\r");
    ASSERT_TRUE(WaitForPrompts(station, 3)) << station.cli->Screen();
    EXPECT_EQ(StopSims(station), 2 * kPorts) << "nothing was sent while the server was away";
    station.cli->Type("q\r");
    EXPECT_EQ(station.cli->Wait(30000), 0) << station.cli->Screen();

    ASSERT_EQ(station.flashes.size(), 3 * kPorts);
    std::set<uint64_t> inFlashes;
    for (const auto& flash : station.flashes) {
        EXPECT_TRUE(HoldsImage(flash));
        EXPECT_TRUE(inFlashes.insert(SerialIn(flash)).second) << SerialIn(flash) << " twice";
    }
    const std::map<uint64_t, int> sent = SentOnServer();
    EXPECT_EQ(sent.size(), 3 * kPorts);
    for (const auto& [nSerial, nRecords] : sent) {
        EXPECT_EQ(nRecords, 1) << nSerial;
        EXPECT_TRUE(inFlashes.count(nSerial)) << nSerial;
    }
    EXPECT_EQ(Sql("SELECT board, count(*), sum((SELECT count(*) FROM korvanto.chip_jobs j"
                  " WHERE j.chip_id = c.id)) FROM korvanto.chips c GROUP BY board ORDER BY board"),
              (std::vector<std::string>{"|4|8", "B-2|4|8", "B-3|4|8"}))
        << "each chip once, with its two jobs";
}

// A wrong password, a host that does not answer, a server of an older schema, a password
// on the command line: the station stops before any port opens, says which server and why,
// and leaves no local file.
TEST_F(PgStations, RefusedBeforeAnyPortOpens) {
    StartCounter(1000);
    Sql("UPDATE korvanto.schema SET version = 0");
    const std::string strWrongPass =
        PgServer::WritePassFile(m_dir.Path("pgpass-falsch"), "station", "falsch");
    TempDir nowhere;
    struct Case {
        std::string strWhy, strStation, strPassFile, strText;
    };
    const std::string strServer = "„" + m_server.SocketDir() + ":5432/werk“";
    const std::vector<Case> cases = {
        {"wrong password", ConnInfo(), strWrongPass, strServer + " hat die Anmeldung abgelehnt"},
        {"no server", "host=" + PgServer::Quote(nowhere.Path()) + " dbname=werk user=station",
         m_strPassFile, "„" + nowhere.Path() + ":5432/werk“ ist nicht erreichbar"},
        {"older schema", ConnInfo(), m_strPassFile,
         strServer + " hat das Schema 0 eines älteren Programms"},
        {"password on the command line", "postgresql://station:Kennwort-1@localhost/werk",
         m_strPassFile, "--station: die Verbindungsangabe enthält ein Passwort"},
    };
    Station& station = AddStation();
    StartSims(station);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strWhy);
        std::vector<std::string> env = Env(station);
        env[1] = "PGPASSFILE=" + c.strPassFile;
        std::vector<std::string> args = {"-p",           "COM3",      "--erase",
                                         "--write",      m_strImage,  "--serial",
                                         "0x0008:u32le", "--station", c.strStation};
        const CliResult result = RunCli(args, env);
        EXPECT_EQ(result.status, 6);
        EXPECT_TRUE(Holds(result.err, c.strText)) << result.err;
        EXPECT_TRUE(Holds(result.err, "Nichts wurde geöffnet oder gesendet.")) << result.err;
        EXPECT_FALSE(Holds(result.err, "Kennwort-1")) << "the password repeated";
    }
    EXPECT_EQ(StopSims(station), 0u) << "a device saw a command";
    EXPECT_FALSE(std::filesystem::exists(station.strData)) << "a local file was made";
}

} // namespace
