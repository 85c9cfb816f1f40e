/*
 * Links a station's run to its store. Open picks the store's file and hands the store a numbers'
 * source built from the serial options. BeginCycle builds one record per port and has the store
 * number and write them. Numbered and the hash taken in BeginCycle put each chip's number into the
 * image. FinishChip writes each chip's outcome. m_chips is set by BeginCycle and indexed by port,
 * so Chip, Numbered and FinishChip need a cycle begun first. Each failure keeps its German reason
 * in m_strError, mostly taken from the store.
 */
#include "cli/CCliStation.h"

#include <chrono>

#include "cli/CliStation.h"
#include "kernel/ProcessApi.h"
#include "station/CRecordText.h"
#include "station/CSha256.h"
#include "station/StationTime.h"

CCliStation::CCliStation(const CCliOptions& options)
    : m_options(options),
      m_strFile(options.m_strStation.empty() ? DefaultStationFile() : options.m_strStation) {}

void CCliStation::SetImage(const std::string& strName, const std::vector<uint8_t>& bytes) {
    m_strImage = strName;
    m_image = bytes;
}

bool CCliStation::Open() {
    if (m_strFile.empty()) {
        m_strError = "Kein Ordner für die Daten des Benutzers bekannt (weder XDG_DATA_HOME noch "
                     "HOME gesetzt): --station DATEI nennt die Datei der Station.";
        return false;
    }
    m_pStore = OpenStationStore(m_strFile, DefaultStationFile(), CStationStore::Access::Write,
                                StationProcess(), m_strError);
    return m_pStore && SetNumbers();
}

bool CCliStation::SetNumbers() {
    // Without --serial the source is passed to the store as default-constructed, so SetNumbers is
    // called in either case.
    CNumberSource source;
    if (m_options.m_bSerial) {
        source.nMax = m_options.m_serial.MaxNumber();
        source.strForm = m_options.m_serial.FormName();
        source.nStep = m_options.m_nSerialStep;
        // A non-empty list file makes the source a list, read in full here before the store sees
        // it. A read failure leaves its reason in m_strError and stops Open. Otherwise it is a
        // counter from m_serialStart by m_nSerialStep.
        source.eKind = m_options.m_strSerialList.empty() ? CNumberSource::Kind::Counter
                                                         : CNumberSource::Kind::List;
        source.start = m_options.m_serialStart;
        source.strListFile = m_options.m_strSerialList;
        if (source.eKind == CNumberSource::Kind::List &&
            !ReadNumberList(source.strListFile, source.list, m_strError))
            return false;
    }
    if (m_pStore->SetNumbers(source))
        return true;
    m_strError = m_pStore->Error();
    return false;
}

std::vector<uint8_t> CCliStation::Numbered(const std::vector<uint8_t>& image, size_t nPort) const {
    // Needs a begun cycle and nPort below its port count. A chip without a serial gets the image
    // unchanged.
    const std::optional<uint64_t>& serial = m_chips[nPort].serial;
    return serial ? m_options.m_serial.Numbered(image, *serial) : image;
}

std::string CCliStation::Name() const {
    return m_options.m_strStationName.empty() ? ComputerName() : m_options.m_strStationName;
}

bool CCliStation::BeginCycle(const std::vector<CCliPort>& ports, const std::string& strBoard) {
    const std::string strStation = Name();
    std::vector<CChipRecord> chips(ports.size());
    for (size_t n = 0; n < ports.size(); ++n) {
        // The time is read anew for each chip, so chips of one cycle may carry slightly different
        // times.
        chips[n].strTime = UtcTimeText(std::chrono::system_clock::now());
        chips[n].strStation = strStation;
        chips[n].strPort = ports[n].strName;
        chips[n].strPortId = PortIdName(ports[n].strOpen);
        chips[n].strImage = m_strImage;
        chips[n].strBoard = strBoard;
    }
    const bool bNumbered = m_options.m_bSerial;
    // The store calls this for each chip. With --serial it dereferences chip.serial, so it relies
    // on the number being set by then. Without an image, no hash is recorded.
    const auto onNumber = [this, bNumbered](CChipRecord& chip) {
        if (m_strImage.empty())
            return;
        const std::vector<uint8_t> image =
            bNumbered ? m_options.m_serial.Numbered(m_image, *chip.serial) : m_image;
        chip.strImageSha256 = CSha256::Of(image.data(), image.size());
    };
    if (!m_pStore->BeginChips(chips, onNumber)) {
        m_strError = m_pStore->Error();
        return false;
    }
    // Replaced only on success, so a failed cycle leaves m_chips as it was.
    m_chips = chips;
    return true;
}

bool CCliStation::FinishChip(size_t nPort, const std::vector<CChipJob>& jobs, const char* pszStatus,
                             int64_t nDurationMs) {
    CChipRecord& chip = m_chips[nPort];
    chip.jobs = jobs;
    chip.strStatus = pszStatus;
    chip.nDurationMs = nDurationMs;
    if (m_pStore->FinishChip(chip))
        return true;
    // The whole record goes into the error as JSON, so nothing of the chip is lost when the store
    // fails.
    m_strError = m_pStore->Error() + "\nDas Protokoll des Chips an " + chip.strPort +
                 " ließ sich nicht schreiben; es hätte gehalten:\n" + RecordJson(chip);
    if (chip.serial)
        m_strError += "Seine Nummer " + std::to_string(*chip.serial) +
                      " bleibt vergeben. Die Station hält vor dem nächsten Chip an.";
    else
        m_strError += "Die Station hält vor dem nächsten Chip an.";
    return false;
}

std::optional<uint64_t> CCliStation::NextNumber() {
    std::optional<uint64_t> next;
    // The return of PeekNumber is not checked; next stays empty if it sets nothing.
    m_pStore->PeekNumber(next);
    return next;
}

std::string CCliStation::WaitingText() const {
    // Without an open store, nothing counts as waiting and the text is empty.
    const size_t nWaiting = m_pStore ? m_pStore->Waiting() : 0;
    if (nWaiting == 0)
        return std::string();
    return m_pStore->Error() + "\n" +
           (nWaiting == 1 ? std::string("Eine Aufzeichnung wartet")
                          : std::to_string(nWaiting) + " Aufzeichnungen warten") +
           " in „" + DefaultStationFile() +
           "“ und gehen an den Server, sobald er wieder antwortet (spätestens mit dem nächsten "
           "Lauf dieser Station).";
}
