// The station's part of a run of korvanto-cli (--serial, --repeat, --station,
// --station-name): the store is opened and the numbers' source checked before any port
// opens; each cycle takes a number for each port's chip and writes the chips as running
// before the ports open; each chip's outcome is written as its port ends. The image a
// chip gets is the run's image with the chip's number in place (CSerialField), and its
// record names that image's SHA-256. A store that fails stops the run before the next
// chip; the chip whose record could not be kept is named with all its record held.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CCliOptions.h"
#include "station/CChipRecord.h"
#include "station/CStationStore.h"

class CCliStation {
public:
    explicit CCliStation(const CCliOptions& options);

    // The image the chips get (the write's, else the verify's), before any number.
    void SetImage(const std::string& strName, const std::vector<uint8_t>& bytes);
    // Opens the store and checks the numbers' source; FALSE with the German reason in
    // Error(): nothing was opened or sent.
    bool Open();
    // The store's file, as the texts name it, and the station's name in the records.
    const std::string& StoreFile() const { return m_strFile; }
    std::string Name() const;

    // A cycle: a chip for each port, its number taken, written as running. FALSE with the
    // reason in Error() (the list ran out, a number does not fit, the store failed):
    // nothing written, nothing sent.
    bool BeginCycle(const std::vector<CCliPort>& ports, const std::string& strBoard);
    const CChipRecord& Chip(size_t nPort) const { return m_chips[nPort]; }
    // The image for this port's chip, its number in place.
    std::vector<uint8_t> Numbered(const std::vector<uint8_t>& image, size_t nPort) const;
    // The port's chip ended: its jobs, its status, its duration; written durably. FALSE
    // when the store could not keep it: Error() names the chip and all its record held.
    bool FinishChip(size_t nPort, const std::vector<CChipJob>& jobs, const char* pszStatus,
                    int64_t nDurationMs);
    // The number the next chip would take; none without numbers or when none is left.
    std::optional<uint64_t> NextNumber();
    // Whether the store's server does not answer now (it may answer again).
    bool Away() const { return m_pStore && m_pStore->Away(); }
    // Why and how many chips' records wait in the station's local file for the server;
    // empty when none waits.
    std::string WaitingText() const;

    const std::string& Error() const { return m_strError; }

private:
    bool SetNumbers();

    const CCliOptions& m_options;
    std::string m_strFile;
    std::string m_strImage;
    std::vector<uint8_t> m_image;
    std::unique_ptr<CStationStore> m_pStore;
    std::vector<CChipRecord> m_chips;
    std::string m_strError;
};
