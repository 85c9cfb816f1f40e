/*
 * Parses korvanto-cli's arguments into the public fields of CCliOptions. Parse walks argv and
 * passes each "--name" form to ParseLong and each "-xyz" group to ParseShort. Both send values
 * through TakeValue, which fills ports, job images or station values, and send bare names through
 * TakeFlag. Fail keeps only the first error text, and every step returns false on failure, so
 * Parse stops at the first one. After the last argument a run with no port gets COM2, and then
 * CheckPortsDiffer and CheckStation test the combinations that no single option can see.
 */
#include "cli/CCliOptions.h"

#include "image/CRecordLine.h"
#include "cli/CliTexts.h"
#include "device/DeviceFacts.h"
#include "kernel/PortName.h"
#include "station/StationTime.h"

namespace {

// The station's options that take a value.
bool StationValue(const std::string& strName) {
    for (const char* pszName : {"serial", "serial-start", "serial-step", "serial-list", "station",
                                "station-name", "records", "since"}) {
        if (strName == pszName)
            return true;
    }
    return false;
}

// A long option takes a value if it is --port, a job whose kCliJobs entry takes an image, or a
// station value. The index test comes before kCliJobs is read, because a name that is no job gives
// an index of CLI_JOBS or above.
bool NeedsValue(const std::string& strName) {
    const size_t nJob = FindCliJob(strName);
    return strName == "port" || (nJob < CLI_JOBS && kCliJobs[nJob].bImage) || StationValue(strName);
}

} // namespace

std::string CliPortName(const std::string& strPort) {
    // A nonzero number from ComPortNumber is taken as a COM name before the path test; zero falls
    // through.
    if (const int n = ComPortNumber(strPort.c_str()))
        return ComPortDeviceName(n);
    if (strPort.find_first_of("/\\") != std::string::npos)
        return strPort;
    return std::string();
}

bool CCliOptions::AnyJob() const {
    for (const CCliJobRequest& job : m_jobs) {
        if (job.bRequested)
            return true;
    }
    return false;
}

const std::string& CCliOptions::Image(const char* pszOption) const {
    // The index is not checked, so pszOption must name a job of kCliJobs.
    return m_jobs[FindCliJob(pszOption)].strImage;
}

bool CCliOptions::StationRun() const {
    // Only these four options make a station run; --records and --since on their own do not.
    return m_bSerial || m_bRepeat || !m_strStation.empty() || !m_strStationName.empty();
}

bool CCliOptions::Fail(const std::string& strError) {
    // A later failure in the same parse does not replace the first reason. The result is always
    // false, so callers can end with return Fail(...).
    if (m_strError.empty())
        m_strError = strError;
    return false;
}

bool CCliOptions::TakeFlag(const std::string& strName) {
    // Job names are tried first, so a job without an image, given as --name, is marked as
    // requested. Image jobs never get here, because ParseLong sends their names to TakeValue.
    if (const size_t nJob = FindCliJob(strName); nJob < CLI_JOBS) {
        m_jobs[nJob].bRequested = true;
        return true;
    }
    // Each known flag name is mapped to its member, and nullptr marks an unknown name. Giving a
    // flag twice just sets it again.
    bool* pFlag = strName == "yes"       ? &m_bYes
                  : strName == "quiet"   ? &m_bQuiet
                  : strName == "force"   ? &m_bForce
                  : strName == "help"    ? &m_bHelp
                  : strName == "version" ? &m_bVersion
                  : strName == "repeat"  ? &m_bRepeat
                  : strName == "json"    ? &m_bJson
                                         : nullptr;
    if (!pFlag)
        return Fail("unbekannte Option " + Quoted("--" + strName));
    *pFlag = true;
    return true;
}

bool CCliOptions::TakeValue(const std::string& strName, const std::string& strValue) {
    // This holds for every option that takes a value, so "--port=" and "--write=" are refused
    // here.
    if (strValue.empty())
        return Fail("--" + strName + " braucht einen Wert, der nicht leer ist");
    if (strName == "port")
        return TakePort(strValue);
    if (StationValue(strName))
        return TakeStationValue(strName, strValue);
    // Only image jobs are left at this point, since NeedsValue accepted the name, so the index is
    // valid. When the option is given twice, the last path is kept.
    CCliJobRequest& job = m_jobs[FindCliJob(strName)];
    job.bRequested = true;
    job.strImage = strValue;
    return true;
}

bool CCliOptions::TakeNumber(const std::string& strName, const std::string& strValue,
                             uint64_t& nValue) {
    // At most 19 digits keeps the value below 10^19, under the uint64_t maximum of about
    // 1.8·10^19, so stoull cannot overflow. Only digits are allowed, so no sign, space or prefix.
    // The empty text was already refused in TakeValue. For example, "0042" gives 42.
    if (strValue.size() > 19 || strValue.find_first_not_of("0123456789") != std::string::npos)
        return Fail("--" + strName + " braucht eine Zahl, nicht " + Quoted(strValue));
    nValue = std::stoull(strValue);
    return true;
}

bool CCliOptions::TakeStationValue(const std::string& strName, const std::string& strValue) {
    uint64_t nValue = 0;
    if (strName == "serial") {
        m_bSerial = true;
        m_strSerial = strValue;
        std::string strError;
        // The flag and the text are kept even when the form does not parse, but Parse then fails
        // with CSerialField's own reason.
        return m_serial.Parse(strValue, strError) || Fail(strError);
    } else if (strName == "serial-start") {
        if (!TakeNumber(strName, strValue, nValue))
            return false;
        m_serialStart = nValue;
    } else if (strName == "serial-step") {
        // When TakeNumber has already failed, this second Fail text is dropped because the first
        // reason stays. So "abc" reports "braucht eine Zahl", and only "0" gets the "ab 1" text.
        if (!TakeNumber(strName, strValue, nValue) || nValue == 0)
            return Fail("--serial-step braucht eine Zahl ab 1, nicht " + Quoted(strValue));
        m_nSerialStep = nValue;
    } else if (strName == "serial-list") {
        m_strSerialList = strValue;
    } else if (strName == "station") {
        m_strStation = strValue;
    } else if (strName == "station-name") {
        m_strStationName = strValue;
    } else if (strName == "records") {
        if (strValue != "csv" && strValue != "jsonl")
            return Fail("--records nimmt csv oder jsonl, nicht " + Quoted(strValue));
        m_eRecords = strValue == "csv" ? Records::Csv : Records::Jsonl;
    } else {
        // The last station value is --since, and an empty key from SinceKey means the date could
        // not be read.
        m_strSince = SinceKey(strValue);
        if (m_strSince.empty())
            return Fail("--since braucht ein Datum wie 2026-05-04 oder 2026-05-04T09:12 (UTC), "
                        "nicht " +
                        Quoted(strValue));
    }
    return true;
}

// What a station's options need beside them.
bool CCliOptions::CheckStation() {
    // A start counts whenever it was given, even 0, since the optional is tested for a value. A
    // step of 1 cannot be told from no step at all.
    const bool bNumbers = m_serialStart || m_nSerialStep != 1 || !m_strSerialList.empty();
    if (bNumbers && !m_bSerial)
        return Fail("--serial-start, --serial-step und --serial-list gehören zu --serial "
                    "ADRESSE:FORM");
    if (m_serialStart && !m_strSerialList.empty())
        return Fail("die Nummern kommen vom Zähler (--serial-start) oder aus einer Liste "
                    "(--serial-list), nicht von beiden");
    if (m_bSerial && Image("write").empty())
        return Fail("--serial braucht --write DATEI: die Nummer kommt in das Abbild, das "
                    "geschrieben wird");
    // End is one past the field's last byte (the run prints End() - 1 as the last address), so a
    // field that ends exactly at FLASH_SIZE still fits.
    if (m_bSerial && m_serial.End() > FLASH_SIZE)
        return Fail("die Seriennummer (" + m_strSerial + ", " + std::to_string(m_serial.Size()) +
                    " Bytes) liegt nicht ganz im Flash des 89C2051 (0x0000–" +
                    RecordHex(FLASH_SIZE - 1, 4) + ")");
    if (!m_strSince.empty() && m_eRecords == Records::None)
        return Fail("--since gehört zu --records csv oder --records jsonl");
    // --records only reads out the station's records, so it refuses every job, --serial and
    // --repeat.
    if (m_eRecords != Records::None && (AnyJob() || m_bSerial || m_bRepeat))
        return Fail("--records gibt die Aufzeichnungen der Station aus und führt keine Aktion "
                    "aus");
    return true;
}

bool CCliOptions::TakePort(const std::string& strValue) {
    const std::string strOpen = CliPortName(strValue);
    if (strOpen.empty())
        return Fail("unbekannter Port " + Quoted(strValue) + ": COM1 bis COM" +
                    std::to_string(MAX_COM_PORT) + " oder ein Gerätepfad wie " +
                    (SystemPortNaming() == PortNaming::Windows ? "\\\\.\\COM7" : "/dev/ttyUSB0"));
    // Both names are kept: the given one for the texts and the opened one for the link and for
    // CheckPortsDiffer.
    m_ports.push_back({strValue, strOpen});
    return true;
}

// Two runs on one device would mix their bytes on its line.
bool CCliOptions::CheckPortsDiffer() {
    // Each pair is compared once, with j below i, and the first matching pair fails. Identical
    // names are reported as one port given twice. Different names that SamePort finds to be one
    // device get the other text.
    for (size_t i = 0; i < m_ports.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (!SamePort(m_ports[j].strOpen, m_ports[i].strOpen))
                continue;
            if (m_ports[j].strName == m_ports[i].strName)
                return Fail("der Port " + Quoted(m_ports[i].strName) + " ist zweimal angegeben");
            return Fail(Quoted(m_ports[j].strName) + " und " + Quoted(m_ports[i].strName) +
                        " sind dasselbe Gerät; jedes Gerät nur einmal angeben");
        }
    }
    return true;
}

bool CCliOptions::ParseLong(const std::string& strArg, int& i, int argc, const char* const* argv) {
    const size_t nEquals = strArg.find('=');
    // The name runs from after "--" up to any "=". "--port=COM3" gives "port" with the value
    // "COM3", and "--json" gives "json".
    const std::string strName =
        strArg.substr(2, nEquals == std::string::npos ? std::string::npos : nEquals - 2);
    if (!NeedsValue(strName)) {
        // A flag given a value, such as "--json=1", is refused. Unknown names also go on to
        // TakeFlag, which reports them.
        if (nEquals != std::string::npos)
            return Fail(Quoted("--" + strName) + " nimmt keinen Wert");
        return TakeFlag(strName);
    }
    if (nEquals != std::string::npos)
        return TakeValue(strName, strArg.substr(nEquals + 1));
    // Without "=", the next argument is the value as it stands, even if it starts with "-", and i
    // moves past it.
    if (i + 1 >= argc)
        return Fail("--" + strName + " braucht einen Wert");
    return TakeValue(strName, argv[++i]);
}

bool CCliOptions::ParseShort(const std::string& strArg, int& i, int argc, const char* const* argv) {
    // Letters before p set their flags, and p takes the rest of the group or the next argument and
    // ends the group. "-qpCOM3" sets quiet and port COM3, and "-qp COM3" reads COM3 from the next
    // argument.
    for (size_t n = 1; n < strArg.size(); ++n) {
        switch (strArg[n]) {
        case 'q':
            m_bQuiet = true;
            break;
        case 'h':
            m_bHelp = true;
            break;
        case 'p':
            if (n + 1 < strArg.size())
                return TakeValue("port", strArg.substr(n + 1));
            if (i + 1 >= argc)
                return Fail("-p braucht einen Port");
            return TakeValue("port", argv[++i]);
        default:
            return Fail("unbekannte Option " + Quoted(std::string("-") + strArg[n]));
        }
    }
    return true;
}

bool CCliOptions::Parse(int argc, const char* const* argv) {
    bool bOptions = true;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        bool bOk = true;
        // After "--" every argument, even one that starts with "-", falls to the extra-argument
        // error. A lone "-" is too short for ParseShort and gets that error too.
        if (bOptions && strArg == "--")
            bOptions = false;
        else if (bOptions && strArg.rfind("--", 0) == 0)
            bOk = ParseLong(strArg, i, argc, argv);
        else if (bOptions && strArg.size() > 1 && strArg[0] == '-')
            bOk = ParseShort(strArg, i, argc, argv);
        else
            bOk = Fail("überzähliges Argument " + Quoted(strArg) +
                       " (ein Abbild gehört zu --write oder --verify)");
        if (!bOk)
            return false;
    }
    // The default port goes through TakePort, so it ends up in m_ports like a port given with -p.
    if (m_ports.empty())
        TakePort("COM2");
    // These checks run only after all arguments, so the order of the options does not matter.
    return CheckPortsDiffer() && CheckStation();
}
