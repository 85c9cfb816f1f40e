#!/usr/bin/env bash
# The programs link the binding without its test-only library (kernel/testing/): none
# of the seams' switches, nor the calls that stand in for the binding's own, nor the
# modelled line, is in them: their calls are the binding's own, linked directly
# (korvanto-cli's WriteFile excepted: the stop stands in for it).
set -euo pipefail
status=0
for program in "$@"; do
  found=$(nm -C "$program" | grep -E 'KernelInjectFault|KernelClearFaults|KernelSetPacingSpy|KernelSetWriteWait|KernelOverrideCommandLine|KernelModelLine|KernelModelledLineIdleAt|KernelStopModelledTransmitter|__wrap_(CreateFileA|write|KernelLineDriver)\b|KernelTest[A-Z]|CModelledLine' || true)
  if [ -n "$found" ]; then
    echo "$program holds test-only code of kernel/testing/:"
    echo "$found"
    status=1
  fi
done
exit "$status"
