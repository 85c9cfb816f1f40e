/*
 * Loads one PostgreSQL server with simulated stations. Run starts a thread per station, and each
 * thread opens its own CPgStore with a local file in the settings' folder. Each thread then
 * repeats cycles until the time is up: BeginChips for all ports, then a FinishChip per chip. Each
 * thread writes only to its own Times and error slot, and Run joins the threads, then merges and
 * sorts the lists for Percentile. StartCounter runs once beforehand.
 */
#include "bench/CStationLoadBench.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "station/CPgStore.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Given to every store; it answers true for any number it is asked about.
bool NoOtherProcessRuns(int64_t) {
    return true;
}

// A 32-bit counter source. StartCounter sets its start to 1, while the stations leave the start
// unset.
CNumberSource Counter(std::optional<uint64_t> start) {
    CNumberSource source;
    source.eKind = CNumberSource::Kind::Counter;
    source.start = start;
    source.strForm = "u32le";
    source.nMax = 0xFFFFFFFF;
    return source;
}

} // namespace

std::string CStationLoadBench::StartCounter(const std::string& strConnInfo,
                                            const std::string& strFolder) {
    CPgStore first(strConnInfo, strFolder + "/first.sqlite", {"bench", 0, &NoOtherProcessRuns});
    if (!first.Open(CStationStore::Access::Write) || !first.SetNumbers(Counter(1)))
        return first.Error();
    return "";
}

double CStationLoadBench::Percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, size_t(share * double(sorted.size())))];
}

CStationLoadBench::Figures CStationLoadBench::Run() {
    Figures figures;
    // Each thread gets its own Times and error slot, so the threads share nothing while running
    // and need no lock.
    std::vector<Times> times(size_t(m_settings.nStations));
    std::vector<std::string> errors(size_t(m_settings.nStations));
    std::vector<std::thread> stations;
    const Clock::time_point start = Clock::now();
    for (int n = 0; n < m_settings.nStations; ++n)
        stations.emplace_back(
            [this, n, &times, &errors] { RunStation(n, times[size_t(n)], errors[size_t(n)]); });
    for (std::thread& station : stations)
        station.join();
    figures.seconds = MsSince(start) / 1000;
    Times& all = figures.times;
    for (size_t n = 0; n < times.size(); ++n) {
        all.chip.insert(all.chip.end(), times[n].chip.begin(), times[n].chip.end());
        all.begin.insert(all.begin.end(), times[n].begin.begin(), times[n].begin.end());
        all.finish.insert(all.finish.end(), times[n].finish.begin(), times[n].finish.end());
        // This keeps the first failure in station order, not the first in time.
        if (figures.strError.empty())
            figures.strError = errors[n];
    }
    for (std::vector<double>* list : {&all.chip, &all.begin, &all.finish})
        std::sort(list->begin(), list->end());
    return figures;
}

// A station's cycles: at the given rate, station n starts its cycles at its own offset
// within the period, so that the cycles of all stations are spread evenly over it.
void CStationLoadBench::RunStation(int nStation, Times& times, std::string& strError) const {
    const std::string strName = "station-" + std::to_string(nStation);
    // Identities start at 1, so none of them is StartCounter's 0.
    CPgStore store(m_settings.strConnInfo, m_settings.strFolder + "/" + strName + ".sqlite",
                   {strName, nStation + 1, &NoOtherProcessRuns});
    if (!store.Open(CStationStore::Access::Write) || !store.SetNumbers(Counter({}))) {
        strError = store.Error();
        return;
    }
    // A cycle holds nPorts chips, so each station runs one cycle every period seconds: 16 ports,
    // 50 stations and rate 100 give 8 s, and station 25 starts at 4 s. With rate 0 the period is
    // 0, and the cycles run back to back.
    const double period =
        m_settings.rate > 0 ? m_settings.nPorts * m_settings.nStations / m_settings.rate : 0;
    const Clock::time_point start = Clock::now();
    const auto end = start + std::chrono::duration<double>(m_settings.seconds);
    auto next = start + std::chrono::duration<double>(period * nStation / m_settings.nStations);
    // A cycle that begins before the end may still run past it.
    while (next < end && Clock::now() < end) {
        std::this_thread::sleep_until(next);
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        std::vector<CChipRecord> chips(size_t(m_settings.nPorts));
        for (size_t p = 0; p < chips.size(); ++p) {
            chips[p].strTime = "2026-05-04T09:12:33.250Z";
            chips[p].strStation = strName;
            chips[p].strPort = "COM" + std::to_string(p + 3);
            chips[p].strImage = "blink.bin";
        }
        const Clock::time_point begin = Clock::now();
        if (!store.BeginChips(chips, nullptr)) {
            // A failure ends this station at once; the times it has already taken stay in the
            // figures.
            strError = store.Error();
            return;
        }
        const double beginMs = MsSince(begin);
        times.begin.push_back(beginMs);
        for (CChipRecord& chip : chips) {
            chip.strStatus = CChipRecord::SENT;
            chip.jobs = {{"erase", "sent", 1}, {"write", "sent", 2051}, {"verify", "sent", 2051}};
            chip.nDurationMs = 17250;
            const Clock::time_point finish = Clock::now();
            if (!store.FinishChip(chip)) {
                strError = store.Error();
                return;
            }
            times.finish.push_back(MsSince(finish));
            // Each chip is charged the whole cycle's BeginChips time plus its own FinishChip.
            times.chip.push_back(beginMs + times.finish.back());
        }
    }
}
