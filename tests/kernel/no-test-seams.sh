#!/usr/bin/env bash
# The programs link the binding without its test-only library (kernel/testing/): none
# of the seams' switches, nor the modelled line, is in them. The hooks the binding
# itself calls (kernel/posix/KernelHooks.h) may be; they stay empty.
set -euo pipefail
status=0
for program in "$@"; do
  found=$(nm -C "$program" | grep -E 'KernelInjectFault|KernelClearFaults|KernelSetPacingSpy|KernelSetDrain|KernelOverrideCommandLine|KernelSetLineDriverSource|KernelModelLine|KernelModelledLineIdleAt|KernelStopModelledTransmitter|CModelledLine' || true)
  if [ -n "$found" ]; then
    echo "$program holds test-only code of kernel/testing/:"
    echo "$found"
    status=1
  fi
done
exit "$status"
