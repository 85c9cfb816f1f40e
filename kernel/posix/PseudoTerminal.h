// Internal to the binding: the device numbers of pseudo-terminal slaves.
#pragma once

#include <sys/types.h>

// A Unix98 (/dev/pts/N, majors 136..143) or BSD (/dev/ttyp*, major 3) slave.
bool KernelIsPseudoTerminalDevice(dev_t rdev);
// Whether the open fd is such a slave.
bool KernelIsPseudoTerminal(int fd);
// The N of a Unix98 slave /dev/pts/N, or -1.
int KernelPtyIndex(dev_t rdev);
