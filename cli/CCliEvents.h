// korvanto-cli --json: one JSON object a line on standard output for each event of a
// session, each with "schema" and "event" (docs/JSON.md lists them with every field).
// From the moment they are on, every human text goes to standard error, so that
// standard output holds the events alone. The ports' threads emit their events at
// once; each line is written whole.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "station/CChipRecord.h"

class CJsonLine;

class CCliEvents {
public:
    // Takes standard output for the events and sends std::cout's texts to standard error.
    CCliEvents();
    ~CCliEvents();
    CCliEvents(const CCliEvents&) = delete;
    CCliEvents& operator=(const CCliEvents&) = delete;

    // The session: where its records go, its ports and jobs, its numbers.
    void SessionStart(const std::string& strStation, const std::string& strStore,
                      const std::vector<std::string>& ports, const std::vector<std::string>& jobs,
                      const std::string& strSerial, const std::string& strNumbers, bool bRepeat);
    void JobStart(const std::string& strPort, const std::string& strJob,
                  const std::optional<uint64_t>& serial);
    void JobEnd(const std::string& strPort, const std::string& strJob,
                const std::string& strOutcome, uint64_t nBytes);
    // A chip's record, as the store keeps it.
    void Chip(const CChipRecord& record);
    // The counts of the session's chips and the program's exit status.
    void SessionEnd(size_t nChips, size_t nSent, size_t nFailed, int nStatus);

private:
    void Emit(CJsonLine& line);

    std::streambuf* m_pStdout;
    std::ostream m_out;
    std::mutex m_lock;
};
