// The times of the records: UTC in ISO 8601 with milliseconds, "2026-05-04T09:12:33.250Z",
// so that the text's order is the time's order.
#pragma once

#include <chrono>
#include <string>

std::string UtcTimeText(std::chrono::system_clock::time_point time);

// A --since DATE: "2026-05-04", "2026-05-04T09:12" or "2026-05-04T09:12:33" (UTC, a "Z"
// may follow), checked field by field. The text that records at or after it compare
// greater or equal to; empty for a text that is no such date.
std::string SinceKey(const std::string& strDate);
