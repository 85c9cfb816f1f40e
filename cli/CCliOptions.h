// The command line of korvanto-cli, in the usual form: short options (-p PORT, -pPORT,
// -q, -h, also grouped as -qp PORT), long ones (--port PORT, --port=PORT), "--" ends the
// options. No argument stands on its own. -p may be given for several ports, each one
// device: the same port twice, or two names of one device, is a usage error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliJobs.h"
#include "station/CSerialField.h"

// What the options ask of a job.
struct CCliJobRequest {
    bool bRequested = false;
    std::string strImage; // a job that takes an image: the image as the user named it
};

// A port of the run: as the user named it (for the texts) and as the link opens it.
struct CCliPort {
    std::string strName; // "COM2", "/dev/ttyUSB0"
    std::string strOpen; // as CliPortName gives it
};

class CCliOptions {
public:
    // FALSE for a usage error, with the German reason in m_strError.
    bool Parse(int argc, const char* const* argv);
    bool AnyJob() const;
    // The image the job with this option sends ("write"); empty when it is not asked for.
    const std::string& Image(const char* pszOption) const;
    // Whether the run is a station's: numbers, records, the next chip at a keypress.
    bool StationRun() const;

    std::vector<CCliPort> m_ports; // in the order given; without -p COM2, which opens everywhere
    std::array<CCliJobRequest, CLI_JOBS> m_jobs; // each job of kCliJobs, in its order
    bool m_bYes = false;
    bool m_bQuiet = false;
    bool m_bForce = false;
    bool m_bHelp = false;
    bool m_bVersion = false;
    // The station (CCliStation).
    bool m_bSerial = false;
    CSerialField m_serial;   // --serial ADDRESS:FORM
    std::string m_strSerial; // as given
    std::optional<uint64_t> m_serialStart;
    uint64_t m_nSerialStep = 1;
    std::string m_strSerialList;
    std::string m_strStation; // the store's file; empty: the user's data folder's
    std::string m_strStationName;
    enum class Records { None, Csv, Jsonl };
    Records m_eRecords = Records::None;
    std::string m_strSince; // as SinceKey gives it
    bool m_bRepeat = false;
    bool m_bJson = false;
    std::string m_strError;

private:
    bool Fail(const std::string& strError);
    bool TakeFlag(const std::string& strName);
    bool TakeValue(const std::string& strName, const std::string& strValue);
    bool ParseLong(const std::string& strArg, int& i, int argc, const char* const* argv);
    bool ParseShort(const std::string& strArg, int& i, int argc, const char* const* argv);
    bool TakePort(const std::string& strValue);
    bool CheckPortsDiffer();
    bool TakeStationValue(const std::string& strName, const std::string& strValue);
    bool TakeNumber(const std::string& strName, const std::string& strValue, uint64_t& nValue);
    bool CheckStation();
};

// The port as the link is to open it: "COMn" (n from 1 to 256, any case) by the name the
// system opens it by (kernel/PortName.h), a path (holding a slash or a backslash, such as
// /dev/ttyUSB0 or \\.\COM12) as it stands; empty for anything else.
std::string CliPortName(const std::string& strPort);
