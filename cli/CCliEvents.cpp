/*
 * Writes the command-line tool's events to standard output as JSON lines, one per session start,
 * job start, job end, chip and session end. The constructor keeps std::cout's original buffer for
 * these lines and points std::cout at standard error, so other output cannot mix into the event
 * stream. The destructor restores it.
 */
#include "cli/CCliEvents.h"

#include <chrono>
#include <iostream>

#include "station/CRecordText.h"
#include "station/StationTime.h"

namespace {

// Puts a comma before every item but the first, told by the text being longer than "["; no items
// give "[]".
std::string JsonArray(const std::vector<std::string>& items) {
    std::string strJson = "[";
    for (const std::string& strItem : items)
        strJson += (strJson.size() > 1 ? "," : "") + CJsonLine::Quoted(strItem);
    return strJson + "]";
}

} // namespace

CCliEvents::CCliEvents() : m_pStdout(std::cout.rdbuf()), m_out(m_pStdout) {
    std::cout.rdbuf(std::cerr.rdbuf());
}

CCliEvents::~CCliEvents() {
    // Flushed first, so text still buffered on std::cout leaves through standard error, where it
    // was written.
    std::cout.flush();
    std::cout.rdbuf(m_pStdout);
}

void CCliEvents::Emit(CJsonLine& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The lock keeps lines from several threads whole, and the flush lets a reader see each event
    // at once.
    m_out << line.Line() << std::flush;
}

void CCliEvents::SessionStart(const std::string& strStation, const std::string& strStore,
                              const std::vector<std::string>& ports,
                              const std::vector<std::string>& jobs, const std::string& strSerial,
                              const std::string& strNumbers, bool bRepeat) {
    CJsonLine line;
    // Each event is stamped with the time it is built, as UTC text.
    line.Add("event", "session_start").Add("time", UtcTimeText(std::chrono::system_clock::now()));
    line.AddOrNull("station", strStation).AddOrNull("store", strStore);
    line.AddJson("ports", JsonArray(ports)).AddJson("jobs", JsonArray(jobs));
    line.AddOrNull("serial", strSerial).AddOrNull("numbers", strNumbers).Add("repeat", bRepeat);
    Emit(line);
}

void CCliEvents::JobStart(const std::string& strPort, const std::string& strJob,
                          const std::optional<uint64_t>& serial) {
    CJsonLine line;
    line.Add("event", "job_start").Add("time", UtcTimeText(std::chrono::system_clock::now()));
    line.Add("port", strPort).Add("job", strJob).AddOrNull("serial", serial);
    Emit(line);
}

void CCliEvents::JobEnd(const std::string& strPort, const std::string& strJob,
                        const std::string& strOutcome, uint64_t nBytes) {
    CJsonLine line;
    line.Add("event", "job_end").Add("time", UtcTimeText(std::chrono::system_clock::now()));
    line.Add("port", strPort).Add("job", strJob).Add("outcome", strOutcome);
    line.Add("bytes", static_cast<int64_t>(nBytes));
    Emit(line);
}

void CCliEvents::Chip(const CChipRecord& record) {
    CJsonLine line;
    // No time is added here; the fields come from the record.
    line.Add("event", "chip").AddRecord(record);
    Emit(line);
}

void CCliEvents::SessionEnd(size_t nChips, size_t nSent, size_t nFailed, int nStatus) {
    CJsonLine line;
    line.Add("event", "session_end").Add("time", UtcTimeText(std::chrono::system_clock::now()));
    line.Add("chips", static_cast<int64_t>(nChips)).Add("sent", static_cast<int64_t>(nSent));
    line.Add("failed", static_cast<int64_t>(nFailed)).Add("status", static_cast<int64_t>(nStatus));
    Emit(line);
}
