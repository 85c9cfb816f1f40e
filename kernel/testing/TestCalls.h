// Test-only, internal to kernel/testing/: the library's own calls in the binding's seam
// (TestCalls.cpp) and what they ask of the switches.
#pragma once

#include <memory>
#include <string>

#include "kernel/testing/CModelledLine.h"
#include "kernel/testing/KernelTesting.h"

// Puts the library's calls in the binding's seam, once.
void KernelInstallTestCalls();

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
