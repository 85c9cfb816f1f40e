// The command line of korvanto-cli, in the usual form: short options (-p PORT, -pPORT,
// -q, -h, also grouped as -qp PORT), long ones (--port PORT, --port=PORT), "--" ends the
// options. No argument stands on its own.
#pragma once

#include <string>

class CCliOptions {
public:
    // FALSE for a usage error, with the German reason in m_strError.
    bool Parse(int argc, const char* const* argv);
    bool AnyJob() const;

    std::string m_strPort = "COM2"; // as CliPortName gives it; "COM2" opens everywhere
    bool m_bTest = false;
    bool m_bErase = false;
    bool m_bBlank = false;
    std::string m_strWriteImage;  // empty: no write
    std::string m_strVerifyImage; // empty: no verify
    bool m_bLock = false;
    bool m_bYes = false;
    bool m_bQuiet = false;
    bool m_bForce = false;
    bool m_bHelp = false;
    bool m_bVersion = false;
    std::string m_strError;

private:
    bool Fail(const std::string& strError);
    bool TakeFlag(const std::string& strName);
    bool TakeValue(const std::string& strName, const std::string& strValue);
    bool ParseLong(const std::string& strArg, int& i, int argc, const char* const* argv);
    bool ParseShort(const std::string& strArg, int& i, int argc, const char* const* argv);
};

// The port as the link is to open it: "COMn" (n from 1 to 256, any case) by the name the
// system opens it by (kernel/PortName.h), a path (holding a slash or a backslash, such as
// /dev/ttyUSB0 or \\.\COM12) as it stands; empty for anything else.
std::string CliPortName(const std::string& strPort);
