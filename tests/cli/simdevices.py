"""Simulated devices for the Python tests of korvanto-cli: korvanto-sim on a link in a
folder of the test's, reached as COMn through KORVANTO_COMn."""
import os
import subprocess
import time


class SimDevices:
    """korvanto-sim behind each of the COM numbers given, flashes in flashN.bin."""

    def __init__(self, build, folder, numbers):
        self.procs = []
        self.env = {}
        try:
            for n in numbers:
                link, ready = os.path.join(folder, f"com{n}"), os.path.join(folder, f"ready{n}")
                self.procs.append(subprocess.Popen(
                    [os.path.join(build, "korvanto-sim"), "--link", link, "--ready-file", ready,
                     "--flash-out", os.path.join(folder, f"flash{n}.bin")],
                    stdout=subprocess.DEVNULL))
                self.env[f"KORVANTO_COM{n}"] = link
                for _ in range(100):
                    if os.path.exists(ready):
                        break
                    time.sleep(0.1)
                else:
                    raise RuntimeError(f"the simulated device behind COM{n} did not start")
        except BaseException:
            self.stop()
            raise

    def stop(self):
        """Ends every device; each writes its flash file then."""
        for proc in self.procs:
            proc.terminate()
            proc.wait()
        self.procs = []

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
