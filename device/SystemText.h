// What the system says about an error number, for a report to the user.
#pragma once

#include "kernel/CString.h"
#include "kernel/WinTypes.h"

// The system's text for dwError as the system gives it (a line break may end it), or
// "Fehlercode N" when the system has none.
CString SystemText(DWORD dwError);
