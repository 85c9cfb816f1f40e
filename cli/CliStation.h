// Where korvanto-cli's station keeps its store and who runs it, and the records printed
// for a spreadsheet or the plant's own systems (--records csv, --records jsonl).
#pragma once

#include <string>

#include "station/CStationStore.h"

// The store's file in the user's data folder: korvanto/station.sqlite there (on Windows
// Korvanto\station.sqlite in %LOCALAPPDATA%); empty when the system names no such folder.
std::string DefaultStationFile();

// This process on this computer, and how to ask whether another of its processes runs.
CStationProcess StationProcess();

// Prints every record of the store (since strSince, SinceKey's form; empty: all) to
// standard output, as CSV with a header line or as JSON lines. The exit status: 0, or
// CliStatus::Station with the German reason on standard error.
int PrintRecords(const std::string& strStore, bool bCsv, const std::string& strSince);
