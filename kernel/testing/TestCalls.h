// Test-only, internal to kernel/testing/: what the library's stand-ins for the binding's
// calls (TestCalls.cpp) ask of the switches.
#pragma once

#include <memory>
#include <string>

#include "kernel/testing/CModelledLine.h"
#include "kernel/testing/KernelTesting.h"

// Counts one call of op; true when an injected fault fires for it: the thread's last
// error is then set (KernelFaults.cpp).
bool KernelTestFaultFires(KernelFault op);

// The switches of KernelSeams.cpp: the spy (nothing when off), the command line
// (nullptr when not overridden), the way a port write waits.
void KernelTestReportPacing(const PacingCall& call);
LPSTR KernelTestCommandLine();
WriteWait KernelTestWriteWait();

// LineModel.cpp: a new modelled line for the pseudo-terminal fd opened as a port, or
// nullptr when no line is modelled; the modelled line of fd, or nullptr.
std::shared_ptr<CModelledLine> KernelTestNewLine(int fd);
std::shared_ptr<CModelledLine> KernelTestLineOf(int fd);
