#include "cli/CliJobs.h"

#include "device/CDeviceLink.h"

namespace {

constexpr bool TAKES_IMAGE = true;
constexpr bool NO_IMAGE = false;
constexpr bool FOUND_ON_DEVICE = true; // the summary says that only the device shows it
constexpr bool SENT = false;

// The frame, then only waits: the bar counts them.
constexpr CliJobBar WAITS_AFTER_FRAME = {FRAME_BYTES, TRUE, 0};
// The frame and the stream 1 ... 255: position 3 after the frame, b + 3 after byte b.
constexpr CliJobBar TRANSFERTEST_BAR = {FRAME_BYTES + TRANSFERTEST_BYTES, FALSE, 0};
// The frame and nStream data bytes: position p after data byte p (counted from 0), when
// the frame and p + 1 bytes are on the line.
constexpr CliJobBar StreamAfterFrame(DWORD nStream) {
    return {FRAME_BYTES + nStream, FALSE, FRAME_BYTES + 1};
}

} // namespace

const CliJob kCliJobs[CLI_JOBS] = {
    {CMD_TRANSFERTEST, "test", "Übertragungstest", "Übertragungstest", "Übertragungstest", NO_IMAGE,
     TRANSFERTEST_BAR, SENT,
     [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.TransferTest(p); }},
    {CMD_ERASE, "erase", "Löschen", "löschen", "Löschen", NO_IMAGE, WAITS_AFTER_FRAME, SENT,
     [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.Erase(p); }},
    {CMD_VERIFY, "blank", "Leer-Test", "Leer-Test", "Leer-Test", NO_IMAGE,
     StreamAfterFrame(FLASH_SIZE), FOUND_ON_DEVICE,
     [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.BlankTest(p); }},
    {CMD_WRITE, "write", "Schreiben", "schreiben",
     "Schreiben: DATEI ist ein rohes Abbild (.bin), Intel HEX\n"
     "(.hex, .ihx) oder S-Records (.s19, .s28, .s37, .srec)",
     TAKES_IMAGE, StreamAfterFrame(0), SENT,
     [](CDeviceLink& l, CProgressCtrl* p, const CString& s) { return l.Write(p, s); }},
    {CMD_VERIFY, "verify", "Vergleichen", "vergleichen", "Vergleichen mit DATEI", TAKES_IMAGE,
     StreamAfterFrame(0), FOUND_ON_DEVICE,
     [](CDeviceLink& l, CProgressCtrl* p, const CString& s) { return l.Verify(p, s); }},
    {CMD_LOCKBITS, "lock", "Schreibschutz", "Schreibschutz",
     "Schreibschutz (Lock-Bits; braucht den Adaptersockel)", NO_IMAGE, WAITS_AFTER_FRAME, SENT,
     [](CDeviceLink& l, CProgressCtrl* p, const CString&) { return l.WriteLockBits(p); }},
};

size_t FindCliJob(const std::string& strOption) {
    for (size_t n = 0; n < CLI_JOBS; ++n) {
        if (strOption == kCliJobs[n].pszOption)
            return n;
    }
    return CLI_JOBS;
}
