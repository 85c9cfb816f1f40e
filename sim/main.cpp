// korvanto-sim: a simulated programming device on a pseudo-terminal, or on a real
// serial port.
//
// With --link it makes the device reachable at a path (SimPtyLink), with --port it is
// the device at the far end of a real line (SimPort). The session (SimSession) reads
// everything written to it and hands it to the device model (SimDevice) with the time
// it arrived. Every report line goes to stdout and to --report FILE (SimReport);
// docs/SIMULATOR.md describes the options and the lines.
#include <cstdio>
#include <memory>
#include <string>

#include "sim/SimFlashFiles.h"
#include "sim/SimOptions.h"
#include "sim/SimPort.h"
#include "sim/SimPtyLink.h"
#include "sim/SimReport.h"
#include "sim/SimSession.h"

namespace {

// The command line into options; an exit status when the program ends here, else -1.
int ReadOptions(int argc, char** argv, SimOptions& options) {
    std::string complaint;
    switch (ParseSimOptions(argc, argv, options, complaint)) {
    case SimParse::Help:
        std::fputs(kSimUsage, stdout);
        return 0;
    case SimParse::Bad:
        std::fprintf(stderr, "korvanto-sim: %s\n", complaint.c_str());
        std::fputs(kSimUsage, stderr);
        return 2;
    case SimParse::Run:
        break;
    }
    return -1;
}

// The flash the device starts with: erased, or --flash-in programmed into it.
bool StartFlash(const SimOptions& options, SimFlash& flash) {
    flash.fill(0xFF);
    if (options.flashIn.empty() || LoadSimFlash(options.flashIn, flash))
        return true;
    std::fprintf(stderr, "korvanto-sim: cannot read %s\n", options.flashIn.c_str());
    return false;
}

// The line set up, or nullptr (the reason on stderr).
std::unique_ptr<SimLine> OpenLine(const SimOptions& options) {
    if (options.port.empty()) {
        auto link = std::make_unique<SimPtyLink>(options.link);
        return link->Open() ? std::move(link) : nullptr;
    }
    auto port = std::make_unique<SimPort>(options.port);
    return port->Open() ? std::move(port) : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    SimOptions options;
    if (const int status = ReadOptions(argc, argv, options); status >= 0)
        return status;
    SimReport report(options.report);
    if (!report.Ok()) {
        std::fprintf(stderr, "korvanto-sim: cannot write %s\n", report.Path().c_str());
        return 2;
    }
    SimSession::CatchSignals();
    SimFlash flash;
    if (!StartFlash(options, flash))
        return 2;
    const std::unique_ptr<SimLine> line = OpenLine(options);
    if (!line)
        return 2;
    report.Ready(line->ReadyLine(), options.readyFile);
    SimSession session(options, report, *line, flash);
    return session.Finish(session.Run());
}
