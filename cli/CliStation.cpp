/*
 * Supplies the station store's default location and this process's identity, and prints a store's
 * records as CSV or JSON lines. StationProcess passes Running so the store can ask whether a
 * recorded process still exists.
 */
#include "cli/CliStation.h"

#include <iostream>

#include "cli/CliStatus.h"
#include "kernel/PortName.h"
#include "kernel/ProcessApi.h"
#include "station/CRecordText.h"

namespace {

bool Running(int64_t nPid) {
    // A pid of 0 or less, or above UINT32_MAX, is reported as not running without asking the
    // system.
    return nPid > 0 && nPid <= int64_t(UINT32_MAX) && ProcessRunning(static_cast<DWORD>(nPid));
}

} // namespace

std::string DefaultStationFile() {
    const std::string strData = UserDataFolder();
    if (strData.empty())
        return std::string();
    if (SystemPortNaming() == PortNaming::Windows)
        return strData + "\\Korvanto\\station.sqlite";
    return strData + "/korvanto/station.sqlite";
}

CStationProcess StationProcess() {
    return {ComputerName(), static_cast<int64_t>(GetCurrentProcessId()), Running};
}

int PrintRecords(const std::string& strStore, bool bCsv, const std::string& strSince) {
    std::string strError;
    // An empty strStore falls back to DefaultStationFile; the store is opened for reading only.
    auto store = OpenStationStore(strStore, DefaultStationFile(), CStationStore::Access::Read,
                                  StationProcess(), strError);
    if (!store) {
        std::cerr << "korvanto-cli: " + strError + "\n";
        return StatusCode(CliStatus::Station);
    }
    if (bCsv)
        std::cout << RecordCsvHeader();
    const bool bRead = store->ReadRecords(strSince, [bCsv](const CChipRecord& record) {
        std::cout << (bCsv ? RecordCsv(record) : RecordJson(record));
    });
    // Flushed before checking the result, so records already printed stay on standard output ahead
    // of any error on standard error.
    std::cout << std::flush;
    if (!bRead) {
        std::cerr << "korvanto-cli: " + store->Error() + "\n";
        return StatusCode(CliStatus::Station);
    }
    return StatusCode(CliStatus::Ok);
}
