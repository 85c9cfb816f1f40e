#!/usr/bin/env python3
"""korvanto-cli --json, read by a JSON parser: on two simulated devices, two cycles of
--repeat (the second with a board ID on standard input), every line of standard output is
one JSON object of schema 1, every event of the schema comes, the chip events hold the
records' fields and equal what --records jsonl prints afterwards, and the human texts
went to standard error.

Usage: station_json_test.py BUILD_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

from simdevices import SimDevices

BUILD = os.path.abspath(sys.argv[1])
RECORD_FIELDS = ["time", "station", "port", "port_id", "image", "image_sha256", "serial",
                 "board", "jobs", "duration_ms", "status"]
EVENTS = {"session_start", "job_start", "job_end", "chip", "session_end"}


def fail(text):
    sys.exit(f"station_json_test: {text}")


def main():
    with tempfile.TemporaryDirectory(prefix="station json ") as tmp:
        env = dict(os.environ, LC_ALL="C.UTF-8")
        with SimDevices(BUILD, tmp, (3, 4)) as sims:
            env.update(sims.env)
            image = os.path.join(tmp, "fw.bin")
            with open(image, "wb") as f:
                f.write(bytes(range(64)))
            store = os.path.join(tmp, "station.sqlite")
            cli = os.path.join(BUILD, "korvanto-cli")
            run = subprocess.run(
                [cli, "-p", "COM3", "-p", "COM4", "--erase", "--write", image, "--verify", image,
                 "--serial", "0x7F0:dec6", "--serial-start", "4711", "--station", store,
                 "--repeat", "--json", "--station-name", "bank-2"],
                input="PLATINE-1\nq\n", capture_output=True, text=True, env=env, timeout=120)
            if run.returncode != 0:
                fail(f"status {run.returncode}:\n{run.stderr}")
            events = []
            for line in run.stdout.splitlines():
                try:
                    events.append(json.loads(line))
                except json.JSONDecodeError as error:
                    fail(f"not a JSON object on standard output: {line!r} ({error})")
            for event in events:
                if event.get("schema") != 1 or event.get("event") not in EVENTS:
                    fail(f"an event without schema 1 or of no known kind: {event}")
            seen = {event["event"] for event in events}
            if seen != EVENTS:
                fail(f"events missing: {EVENTS - seen}")
            if events[0]["event"] != "session_start" or events[-1]["event"] != "session_end":
                fail("the session's events do not frame the others")
            start, end = events[0], events[-1]
            if (start["ports"] != ["COM3", "COM4"] or start["jobs"] != ["erase", "write", "verify"]
                    or start["station"] != "bank-2" or start["store"] != store
                    or (start["serial"], start["numbers"]) != ("0x7F0:dec6", "counter")):
                fail(f"session_start: {start}")
            if (end["chips"], end["sent"], end["failed"], end["status"]) != (4, 4, 0, 0):
                fail(f"session_end: {end}")
            job_ends = [e for e in events if e["event"] == "job_end"]
            if len(job_ends) != 12 or any(e["outcome"] != "sent" for e in job_ends):
                fail(f"job_end events: {job_ends}")
            chips = [e for e in events if e["event"] == "chip"]
            for chip in chips:
                if list(chip.keys()) != ["schema", "event"] + RECORD_FIELDS:
                    fail(f"a chip event's fields: {list(chip.keys())}")
            if sorted(c["serial"] for c in chips) != [4711, 4712, 4713, 4714]:
                fail(f"the chips' numbers: {[c['serial'] for c in chips]}")
            if [c["board"] for c in chips] != [None, None, "PLATINE-1", "PLATINE-1"]:
                fail(f"the chips' boards: {[c['board'] for c in chips]}")
            for text in ("Nächsten Chip einsetzen", "Schreiben", "Alle Chips dieser Sitzung"):
                if text not in run.stderr:
                    fail(f"standard error lacks {text!r}:\n{run.stderr}")
            records = subprocess.run([cli, "--records", "jsonl", "--station", store],
                                     capture_output=True, text=True, env=env, check=True)
            kept = [json.loads(line) for line in records.stdout.splitlines()]
            as_events = [{k: v for k, v in c.items() if k != "event"} for c in chips]
            if sorted(kept, key=lambda r: r["serial"]) != sorted(as_events, key=lambda r: r["serial"]):
                fail(f"--records jsonl differs from the chip events:\n{kept}\n{as_events}")
    print("station_json_test: 4 chips, every event of schema 1 parsed")


main()
