#!/usr/bin/env python3
"""Checks walker-trace's output format and its handling of bad arguments.
Usage: trace_format_test.py COMMAND...   (the command that runs walker-trace)"""
import json
import subprocess
import sys

trace = sys.argv[1:]
failures = 0


def check(condition, what):
    global failures
    if not condition:
        failures += 1
        print("FAIL:", what)


def run(*args):
    return subprocess.run([*trace, *args], capture_output=True, text=True)


result = run("--ticks", "400", "--at", "5:jump", "--at", "5:fall", "--at", "300:outer=9000,6000")
check(result.returncode == 0, "a good run exits 0")
lines = [json.loads(line) for line in result.stdout.splitlines()]
check(len(lines) == 401, "one line for the start values and one per tick")
check([line["tick"] for line in lines] == list(range(401)), "ticks count up from 0")
check(len(lines[0]["draws"]) == 1, "line 0 holds the start-up draw")
walker_keys = ["PosX", "Phase", "AreaWidth", "Mode", "IdleCycles", "Gait", "Speed",
               "AreaHeight", "VelY", "LaunchTop", "CannonRequest", "JumpRequest", "FallRequest"]
for line in lines:
    check(list(line["walker"]) == walker_keys, f"walker fields at tick {line['tick']}")
    stage = line["stage"]
    check(list(stage["Mekkoro"]) == ["Left", "Top", "Width", "Height", "Frame"], "Mekkoro fields")
    check(list(stage["Cannon1"]) == ["Top", "Height", "Visible"], "Cannon1 fields")
    check(list(stage["Cannon2"]) == ["Left", "Top", "Width", "Height", "Visible"], "Cannon2 fields")
    check(list(stage["Form1"]) == ["OuterWidth", "OuterHeight"], "Form1 fields")
    check(list(stage["Screen"]) == ["TwipsPerPixelX", "TwipsPerPixelY", "Width"], "Screen fields")
    check(all(0 <= d < 1 for d in line["draws"]), "draws lie in [0, 1)")
check(lines[0]["stage"]["Mekkoro"]["Frame"] == -1, "no frame before the first tick")
check(lines[4]["walker"]["FallRequest"] is False and lines[5]["walker"]["Mode"] == 4,
      "the fall ordered before tick 5 starts on tick 5")
check(lines[5]["walker"]["JumpRequest"] is True, "the jump waits behind the fall")
check(lines[299]["stage"]["Form1"]["OuterWidth"] == 5865 and
      lines[300]["stage"]["Form1"]["OuterWidth"] == 9000, "outer=W,H applies before its tick")

for bad in (["--ticks", "-1"], ["--ticks"], ["--outer", "5865"], ["--tpp", "0,15"],
            ["--screen", "x"], ["--at", "0:jump"], ["--at", "3:dance"], ["--bogus", "1"]):
    result = run(*bad)
    check(result.returncode == 2, f"{bad} exits 2")
    check(len(result.stderr.strip().splitlines()) == 1 and result.stdout == "",
          f"{bad} says one line on stderr and prints nothing else")

print("walker-trace format:", "ok" if failures == 0 else f"{failures} failures")
sys.exit(1 if failures else 0)
