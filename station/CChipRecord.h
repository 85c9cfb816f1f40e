// The record of one chip at the station: what was sent to it, where, with which number,
// and how it ended. The same fields reach the store, --records (CSV, JSON lines) and
// --json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A job of the chip's run: its name ("erase"), its outcome ("sent", "failed", "stopped",
// "not_run") and the bytes it put on the line.
struct CChipJob {
    std::string strName;
    std::string strOutcome;
    uint64_t nBytes = 0;
};

struct CChipRecord {
    // How a chip's run ended. A chip that is "running" holds its number; one "sent"
    // completely keeps it; "failed" and "stopped" gave it back for the next chip. A
    // chip whose program ended without a word (killed, power lost) is "interrupted" once
    // a later run on its host sees that: whether it was sent completely is unknown, so
    // it keeps its number.
    static constexpr const char* RUNNING = "running";
    static constexpr const char* SENT = "sent";
    static constexpr const char* FAILED = "failed";
    static constexpr const char* STOPPED = "stopped";
    static constexpr const char* INTERRUPTED = "interrupted";

    int64_t nId = 0;            // the store's own number of the record
    std::string strTime;        // the chip's start, UTC, ISO 8601 ("2026-05-04T09:12:33.250Z")
    std::string strStation;     // the host name or --station-name
    std::string strPort;        // as the user named it
    std::string strPortId;      // its /dev/serial/by-id name; empty where it has none
    std::string strImage;       // the image's file as the user named it; empty without one
    std::string strImageSha256; // of the bytes sent, the number in place
    std::optional<uint64_t> serial;
    std::string strBoard; // the line typed or scanned before Enter; empty without one
    std::vector<CChipJob> jobs;
    int64_t nDurationMs = 0;
    std::string strStatus = RUNNING;
};
