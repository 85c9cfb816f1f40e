#include "cli/CCliOptions.h"

#include "cli/CliTexts.h"
#include "kernel/PortName.h"

namespace {

bool NeedsValue(const std::string& strName) {
    const size_t nJob = FindCliJob(strName);
    return strName == "port" || (nJob < CLI_JOBS && kCliJobs[nJob].bImage);
}

} // namespace

std::string CliPortName(const std::string& strPort) {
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

bool CCliOptions::Fail(const std::string& strError) {
    if (m_strError.empty())
        m_strError = strError;
    return false;
}

bool CCliOptions::TakeFlag(const std::string& strName) {
    if (const size_t nJob = FindCliJob(strName); nJob < CLI_JOBS) {
        m_jobs[nJob].bRequested = true;
        return true;
    }
    bool* pFlag = strName == "yes"       ? &m_bYes
                  : strName == "quiet"   ? &m_bQuiet
                  : strName == "force"   ? &m_bForce
                  : strName == "help"    ? &m_bHelp
                  : strName == "version" ? &m_bVersion
                                         : nullptr;
    if (!pFlag)
        return Fail("unbekannte Option " + Quoted("--" + strName));
    *pFlag = true;
    return true;
}

bool CCliOptions::TakeValue(const std::string& strName, const std::string& strValue) {
    if (strValue.empty())
        return Fail("--" + strName + " braucht einen Wert, der nicht leer ist");
    if (strName == "port")
        return TakePort(strValue);
    CCliJobRequest& job = m_jobs[FindCliJob(strName)];
    job.bRequested = true;
    job.strImage = strValue;
    return true;
}

bool CCliOptions::TakePort(const std::string& strValue) {
    const std::string strOpen = CliPortName(strValue);
    if (strOpen.empty())
        return Fail("unbekannter Port " + Quoted(strValue) + ": COM1 bis COM" +
                    std::to_string(MAX_COM_PORT) + " oder ein Gerätepfad wie " +
                    (SystemPortNaming() == PortNaming::Windows ? "\\\\.\\COM7" : "/dev/ttyUSB0"));
    m_ports.push_back({strValue, strOpen});
    return true;
}

// Two runs on one device would mix their bytes on its line.
bool CCliOptions::CheckPortsDiffer() {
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
    const std::string strName =
        strArg.substr(2, nEquals == std::string::npos ? std::string::npos : nEquals - 2);
    if (!NeedsValue(strName)) {
        if (nEquals != std::string::npos)
            return Fail(Quoted("--" + strName) + " nimmt keinen Wert");
        return TakeFlag(strName);
    }
    if (nEquals != std::string::npos)
        return TakeValue(strName, strArg.substr(nEquals + 1));
    if (i + 1 >= argc)
        return Fail("--" + strName + " braucht einen Wert");
    return TakeValue(strName, argv[++i]);
}

bool CCliOptions::ParseShort(const std::string& strArg, int& i, int argc, const char* const* argv) {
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
    if (m_ports.empty())
        TakePort("COM2");
    return CheckPortsDiffer();
}
