// korvanto-server-bench: the station's store under the load of many stations on a
// PostgreSQL server of the bench's own, one line of figures for each load:
//   korvanto-server-bench [--stations N] [--ports N] [--seconds S] [--no-fsync] [--rate R ...]
// R in chips a second over all stations; 0 runs flat out. Without --rate: 47 (800
// sockets at 17 s a chip), 100, and flat out. The server puts every commit on the disk,
// as a plant's server does; --no-fsync leaves that out, to tell the disk's share. Each
// line ends with the machine's 1-minute load average after the load.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/CStationLoadBench.h"
#include "tests/station-pg/PgServer.h"
#include "tests/support/TempDir.h"

namespace {

bool MakeServer(PgServer& server, CStationLoadBench::Settings& settings, TempDir& folder) {
    if (!server.Ok() || !server.StartPlant("station", "bench-kennwort", "werk")) {
        std::fprintf(stderr, "server-bench: no server: %s\n", server.Why().c_str());
        return false;
    }
    const std::string strPass =
        PgServer::WritePassFile(folder.Path("pgpass"), "station", "bench-kennwort");
    setenv("PGPASSFILE", strPass.c_str(), 1);
    settings.strConnInfo = server.ConnInfo("station", "werk");
    settings.strFolder = folder.Path();
    const std::string strError =
        CStationLoadBench::StartCounter(settings.strConnInfo, settings.strFolder);
    if (!strError.empty())
        std::fprintf(stderr, "server-bench: %s\n", strError.c_str());
    return strError.empty();
}

void Print(const CStationLoadBench::Settings& settings, bool bFsync,
           const CStationLoadBench::Figures& figures) {
    const auto& t = figures.times;
    const auto p = &CStationLoadBench::Percentile;
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("stations=%d ports=%d fsync=%s rate=%s chips=%zu seconds=%.1f chips_per_s=%.1f "
                "p50_ms=%.2f p99_ms=%.2f max_ms=%.2f begin_p99_ms=%.2f finish_p99_ms=%.2f "
                "load=%.1f\n",
                settings.nStations, settings.nPorts, bFsync ? "on" : "off",
                settings.rate > 0 ? std::to_string(int(settings.rate)).c_str() : "max",
                t.chip.size(), figures.seconds, double(t.chip.size()) / figures.seconds,
                p(t.chip, 0.50), p(t.chip, 0.99), t.chip.empty() ? 0 : t.chip.back(),
                p(t.begin, 0.99), p(t.finish, 0.99), load[0]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    CStationLoadBench::Settings settings;
    std::vector<double> rates;
    bool bFsync = true;
    for (int n = 1; n < argc; ++n) {
        const std::string strOption = argv[n];
        const double value = n + 1 < argc ? std::atof(argv[n + 1]) : 0;
        if (strOption == "--no-fsync")
            bFsync = false;
        else if (strOption == "--stations")
            settings.nStations = int(value);
        else if (strOption == "--ports")
            settings.nPorts = int(value);
        else if (strOption == "--seconds")
            settings.seconds = value;
        else if (strOption == "--rate")
            rates.push_back(value);
        n += strOption == "--no-fsync" ? 0 : 1;
    }
    if (rates.empty())
        rates = {47, 100, 0};
    TempDir folder;
    PgServer server(bFsync ? PgServer::Durability::Fsync : PgServer::Durability::Fast);
    if (!MakeServer(server, settings, folder))
        return 1;
    int nStatus = 0;
    for (const double rate : rates) {
        settings.rate = rate;
        const CStationLoadBench::Figures figures = CStationLoadBench(settings).Run();
        Print(settings, bFsync, figures);
        if (!figures.strError.empty()) {
            std::fprintf(stderr, "server-bench: %s\n", figures.strError.c_str());
            nStatus = 1;
        }
    }
    return nStatus;
}
