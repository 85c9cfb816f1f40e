// korvanto-station-bench: what the station's store adds to each chip, alone, on the
// folder it is given (the disk the station's file would be on): a cycle takes a number
// for each port and writes the chips as running (one transaction), then each chip's
// outcome is written (one transaction each), every commit synchronised to the disk.
//   korvanto-station-bench FOLDER PORTS CHIPS
// prints "station ports=N chips=M mean_ms=... median_ms=... p99_ms=... max_ms=..."; the
// cost of a chip is its share of its cycle's first transaction and its own second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "station/CStationStore.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: korvanto-station-bench FOLDER PORTS CHIPS\n");
        return 2;
    }
    const std::string strFile = std::string(argv[1]) + "/station-bench.sqlite";
    const size_t nPorts = std::stoul(argv[2]);
    const size_t nChips = std::stoul(argv[3]);
    std::string strError;
    auto store = OpenStationStore(strFile, CStationStore::Access::Write,
                                  {"bench", getpid(), nullptr}, strError);
    CNumberSource source;
    source.eKind = CNumberSource::Kind::Counter;
    source.start = 1000000;
    if (!store || !store->SetNumbers(source)) {
        std::fprintf(stderr, "%s\n", store ? store->Error().c_str() : strError.c_str());
        return 1;
    }
    std::vector<double> costs;
    while (costs.size() < nChips) {
        std::vector<CChipRecord> chips(nPorts);
        const auto begin = Clock::now();
        if (!store->BeginChips(chips, nullptr))
            return std::fprintf(stderr, "%s\n", store->Error().c_str()), 1;
        const double dShare = Ms(Clock::now() - begin) / double(nPorts);
        for (CChipRecord& chip : chips) {
            chip.strStatus = CChipRecord::SENT;
            chip.jobs = {{"erase", "sent", 3}, {"write", "sent", 2051}, {"verify", "sent", 2051}};
            const auto finish = Clock::now();
            if (!store->FinishChip(chip))
                return std::fprintf(stderr, "%s\n", store->Error().c_str()), 1;
            costs.push_back(dShare + Ms(Clock::now() - finish));
        }
    }
    std::sort(costs.begin(), costs.end());
    double dSum = 0;
    for (const double d : costs)
        dSum += d;
    std::printf("station ports=%zu chips=%zu mean_ms=%.2f median_ms=%.2f p99_ms=%.2f max_ms=%.2f\n",
                nPorts, costs.size(), dSum / double(costs.size()), costs[costs.size() / 2],
                costs[std::min(costs.size() - 1, costs.size() * 99 / 100)], costs.back());
    std::remove(strFile.c_str());
    return 0;
}
