// The station's store under the load of many stations on one PostgreSQL server, without a
// line: each simulated station is a thread with its own store (its own connection), and
// runs cycles of one chip per port: the numbers of the cycle's chips taken together
// (BeginChips), then each chip's outcome written (FinishChip). A chip's bookkeeping is the
// time of the cycle's BeginChips and of its own FinishChip: what the store holds a chip up.
// The stations either run flat out, or start their cycles at a given rate of chips per
// second over all stations, evenly spread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CStationLoadBench {
public:
    struct Settings {
        std::string strConnInfo; // the server
        std::string strFolder;   // for each station's local file
        int nStations = 50;
        int nPorts = 16;
        double seconds = 20; // how long the stations run
        double rate = 0;     // chips a second over all stations; 0: flat out
    };
    // Times in milliseconds, each list sorted.
    struct Times {
        std::vector<double> chip;   // a chip's bookkeeping
        std::vector<double> begin;  // a cycle's BeginChips
        std::vector<double> finish; // a chip's FinishChip
    };
    struct Figures {
        double seconds = 0;
        Times times;
        std::string strError; // the first failure of a station; empty when none failed
    };

    // The server's counter set to 1, before the first run; the German reason on failure.
    static std::string StartCounter(const std::string& strConnInfo, const std::string& strFolder);
    // The time below which this share of the sorted times lies (0.99: the 99th percentile).
    static double Percentile(const std::vector<double>& sorted, double share);

    explicit CStationLoadBench(const Settings& settings) : m_settings(settings) {}

    Figures Run();

private:
    void RunStation(int nStation, Times& times, std::string& strError) const;

    Settings m_settings;
};
