// Internal to the binding: why a serial port was refused, in one German line for the
// user, after the system's own text.
#pragma once

#include <string>

// For an open of path that failed with err: who holds a busy port (by name and pid, as
// far as this process may see them; the daemons known to take USB serial adapters as a
// possibility), which group may open a port that was not permitted and how to get in,
// that an adapter named under /dev/serial/ is not plugged in. "" when there is nothing
// to add.
std::string KernelPortRefusalCause(int err, const std::string& path);
