#!/usr/bin/env python3
"""The README's section "Fertigung: Seriennummern, Protokoll, nächster Chip": its worked
example runs as written on four simulated devices (COM3 to COM6) with the sample's
blink.hex, at a terminal: a scanner's line typed at the first prompt, q at the second.
The devices' flashes then hold the numbers 1004 to 1007 at 0x7FC, low byte first, the
session's table names all eight chips with their boards, and the section's --records
command prints their eight records.

Usage: readme_station_test.py BUILD_DIR
"""
import csv
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from simdevices import SimDevices

BUILD = Path(sys.argv[1]).resolve()
ROOT = Path(__file__).resolve().parent.parent.parent
PROMPT = "Nächsten Chip einsetzen und Eingabe drücken (q: Ende)"


def fail(text):
    sys.exit(f"readme_station_test: {text}")


def section_blocks():
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    section = text.split("## Fertigung: Seriennummern, Protokoll, nächster Chip\n", 1)[1]
    section = section.split("\n## ", 1)[0]
    return re.findall(r"```sh\n(.*?)```", section, re.S)


class Terminal:
    """A command on a pseudo-terminal of its own: what it shows, keys typed."""

    def __init__(self, command, cwd, env):
        self.master, slave = pty.openpty()
        self.proc = subprocess.Popen(["bash", "-c", command], cwd=cwd, env=env, stdin=slave,
                                     stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        self.screen = b""

    def read_until(self, text, count, timeout):
        end = time.monotonic() + timeout
        while self.screen.decode(errors="replace").count(text) < count:
            left = end - time.monotonic()
            if left <= 0 or not self._read(left):
                return False
        return True

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:
            return False
        self.screen += data
        return bool(data)

    def type(self, keys):
        os.write(self.master, keys.encode())

    def finish(self, timeout):
        end = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < end:
            self._read(0.1)
        while self._read(0.1):
            pass
        return self.proc.wait(max(0.1, end - time.monotonic()))


def main():
    blocks = section_blocks()
    if len(blocks) < 2:
        fail("the section has not its two command blocks")
    example, records = blocks[0], blocks[1].splitlines()[0]
    with tempfile.TemporaryDirectory(prefix="readme station ") as tmp:
        # The sample's Intel HEX file, as the README's Makefiles make it.
        Path(tmp, "blink.asm").write_bytes((ROOT / "res/sample/blink.asm").read_bytes())
        subprocess.run(["as31", "-l", "blink.asm"], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ, PATH=f"{BUILD}:{os.environ['PATH']}", LC_ALL="C.UTF-8",
                   XDG_DATA_HOME=os.path.join(tmp, "data"))
        with SimDevices(str(BUILD), tmp, (3, 4, 5, 6)) as sims:
            env.update(sims.env)
            term = Terminal(example, tmp, env)
            if not term.read_until(PROMPT, 1, 120):
                fail(f"no prompt:\n{term.screen.decode(errors='replace')}")
            term.type("PCB-0815\r")
            if not term.read_until(PROMPT, 2, 120):
                fail(f"no second prompt:\n{term.screen.decode(errors='replace')}")
            term.type("q\r")
            status = term.finish(60)
            screen = term.screen.decode(errors="replace").replace("\r\n", "\n")
            if status != 0:
                fail(f"the example ended with status {status}:\n{screen[-3000:]}")
            print(screen.split("Alle Chips dieser Sitzung:")[-1])
            for row in (r"COM3 +1000 +– +gesendet +gesendet +gesendet +\d+ ",
                        r"COM6 +1007 +PCB-0815 +gesendet +gesendet +gesendet +\d+ "):
                if not re.search(row, screen.split("Alle Chips dieser Sitzung:")[-1]):
                    fail(f"the session's table has no row like {row!r}:\n{screen[-3000:]}")
        for n, number in zip((3, 4, 5, 6), range(1004, 1008)):
            flash = Path(tmp, f"flash{n}.bin").read_bytes()
            if int.from_bytes(flash[0x7FC:0x800], "little") != number:
                fail(f"the flash behind COM{n} does not hold {number} at 0x7FC")
        run = subprocess.run(["bash", "-c", records], cwd=tmp, env=env, capture_output=True,
                             text=True)
        if run.returncode != 0:
            fail(f"{records}: status {run.returncode}: {run.stderr}")
        rows = list(csv.DictReader(open(os.path.join(tmp, "chips.csv"), encoding="utf-8")))
        if sorted(int(r["serial"]) for r in rows) != list(range(1000, 1008)):
            fail(f"the records' numbers: {[r['serial'] for r in rows]}")
        if [r["board"] for r in rows if int(r["serial"]) >= 1004] != ["PCB-0815"] * 4:
            fail("the second cycle's records do not name the scanned board")
    print("readme_station_test: the worked example numbered 8 chips on 4 simulated devices")


main()
