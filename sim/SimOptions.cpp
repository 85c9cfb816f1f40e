#include "sim/SimOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

const char kSimUsage[] =
    "usage: korvanto-sim --link PATH | --port DEVICE [options]\n"
    "  --link PATH        make the device reachable at PATH (a symlink, removed on exit)\n"
    "  --port DEVICE      be the device at the far end of a real line on DEVICE\n"
    "                     (1200 baud, 8N1, raw, no flow control)\n"
    "  --flash-in FILE    start with this flash content instead of an erased flash\n"
    "  --flash-out FILE   write the 2048-byte flash to FILE on exit\n"
    "  --expect FILE      on exit compare the flash with the image FILE\n"
    "  --report FILE      write every report line to FILE as well\n"
    "  --ready-file FILE  write the READY line to FILE once the device is reachable\n"
    "  --idle-exit MS     exit when no byte came for MS milliseconds\n"
    "  --exit-after N     exit once N commands have been decoded\n"
    "  --stream-gap MS    a pause of MS followed by a frame ends a data stream (default 15)\n"
    "  --stream-settle MS a data stream followed by nothing for MS has ended (default 200)\n"
    "  --tolerance MS     slack allowed on every measured pause (default 5)\n";

namespace {

// A finite number, not negative. Infinity and NaN are refused: no time or count
// means them, and converting them to a whole number is undefined.
bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// A number that a long holds (2^63 is the first double beyond it).
bool ParseWhole(const char* text, long& out) {
    double v = 0;
    if (!ParseNumber(text, v) || v >= 9223372036854775808.0)
        return false;
    out = static_cast<long>(v);
    return true;
}

// The options whose value is a path, and the field each fills.
const struct {
    const char* name;
    std::string SimOptions::*field;
} kTextOptions[] = {
    {"--link", &SimOptions::link},
    {"--port", &SimOptions::port},
    {"--flash-in", &SimOptions::flashIn},
    {"--flash-out", &SimOptions::flashOut},
    {"--expect", &SimOptions::expect},
    {"--report", &SimOptions::report},
    {"--ready-file", &SimOptions::readyFile},
};

// The model's times in milliseconds.
const struct {
    const char* name;
    double SimDevice::Options::*field;
} kTimeOptions[] = {
    {"--stream-gap", &SimDevice::Options::streamGapMs},
    {"--stream-settle", &SimDevice::Options::streamSettleMs},
    {"--tolerance", &SimDevice::Options::toleranceMs},
};

// Takes the value for opt; false for an unknown option or a value that is no number
// where one is wanted.
bool Take(const std::string& opt, const char* value, SimOptions& o) {
    for (const auto& t : kTextOptions)
        if (opt == t.name) {
            o.*t.field = value;
            return true;
        }
    for (const auto& t : kTimeOptions)
        if (opt == t.name)
            return ParseNumber(value, o.model.*t.field);
    if (opt == "--idle-exit")
        return ParseWhole(value, o.idleExitMs);
    if (opt == "--exit-after")
        return ParseWhole(value, o.exitAfter);
    return false;
}

} // namespace

SimParse ParseSimOptions(int argc, const char* const* argv, SimOptions& options,
                         std::string& complaint) {
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h")
            return SimParse::Help;
        if (i + 1 >= argc) {
            complaint = opt + " needs a value";
            return SimParse::Bad;
        }
        const char* value = argv[++i];
        if (!Take(opt, value, options)) {
            complaint = "bad option " + opt + " " + value;
            return SimParse::Bad;
        }
    }
    if (options.link.empty() == options.port.empty()) {
        complaint = "one of --link PATH and --port DEVICE is required";
        return SimParse::Bad;
    }
    return SimParse::Run;
}
