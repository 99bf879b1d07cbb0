#!/usr/bin/env python3
"""Another build's walker-trace (WebAssembly's, under node) against the
native one: the same lines, byte for byte, every field and every draw, over
runs through the orders, the window sizes and the screens.
Usage: same_trace_test.py NATIVE_TRACE COMMAND...   (the command that runs the other)"""
import json
import subprocess
import sys

# name, arguments
SCENARIOS = [
    ("a long quiet run", ["--ticks", "20000"]),
    ("every order, some on one tick",
     ["--ticks", "4000", "--at", "5:jump", "--at", "5:fall", "--at", "40:cannon",
      "--at", "41:jump", "--at", "300:fall", "--at", "301:cannon", "--at", "900:jump",
      "--at", "1500:cannon", "--at", "1500:jump", "--at", "2600:fall"]),
    ("the window shrunk below the sprite and grown again",
     ["--ticks", "4000", "--at", "100:outer=3000,3000", "--at", "700:outer=15000,9000",
      "--at", "701:jump", "--at", "1400:outer=5865,7800", "--at", "1401:cannon",
      "--at", "2500:outer=28800,15000", "--at", "2501:fall"]),
    ("120 dpi on a narrow screen",
     ["--ticks", "4000", "--tpp", "12,12", "--screen", "9600", "--at", "50:cannon",
      "--at", "800:fall"]),
    ("uneven twips per pixel and fractional sizes",
     ["--ticks", "4000", "--tpp", "11.25,13.5", "--outer", "5865.5,7800.25",
      "--at", "10:jump", "--at", "600:cannon", "--at", "1200:outer=10560.75,8790.5"]),
]


def run(command, args):
    result = subprocess.run([*command, *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} {' '.join(args)} exited {result.returncode}: {result.stderr}")
    return result.stdout.splitlines()


def first_difference(a, b):
    """The first field where two trace lines differ, as path: a vs b."""
    def walk(x, y, path):
        if isinstance(x, dict) and isinstance(y, dict) and list(x) == list(y):
            for key in x:
                found = walk(x[key], y[key], f"{path}.{key}")
                if found:
                    return found
            return None
        return None if x == y else f"{path}: {x!r} vs {y!r}"
    try:
        return walk(json.loads(a), json.loads(b), "line") or "the text, not the values"
    except json.JSONDecodeError:
        return f"{a!r} vs {b!r}"


native, other = sys.argv[1], sys.argv[2:]
if not other:
    sys.exit(__doc__)
failures = 0
lines = 0
for name, args in SCENARIOS:
    expected, got = run([native], args), run(other, args)
    lines += len(expected)
    if expected == got:
        continue
    failures += 1
    for tick, (a, b) in enumerate(zip(expected, got)):
        if a != b:
            print(f"FAIL: {name}: tick {tick}: {first_difference(a, b)}")
            break
    else:
        print(f"FAIL: {name}: {len(expected)} native lines, {len(got)} others")
print("walker-trace against the native one:",
      f"{lines} lines alike" if failures == 0 else f"{failures} runs differ")
sys.exit(1 if failures else 0)
