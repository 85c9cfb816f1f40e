// Internal to the binding: setting the thread's last error.
#pragma once

#include <string>

#include "kernel/WinTypes.h"

// A failing call sets its error code; any detail of an earlier failure is dropped.
void KernelFail(DWORD dwError);
// As KernelFail, and the system text for this code on this thread ends with
// " (detail)" until the next failure - used to name the device a port name stood for -
// and, when cause is not empty, a line feed and cause: one line of what the binding
// found out about the failure (who holds a busy port, which group may open it).
void KernelFailWithDetail(DWORD dwError, const std::string& detail,
                          const std::string& cause = std::string());
// The detail kept for dwError, or empty when dwError is not the thread's last
// error or no detail was kept.
std::string KernelErrorDetail(DWORD dwError);
// The cause kept for dwError, as for the detail.
std::string KernelErrorCause(DWORD dwError);
