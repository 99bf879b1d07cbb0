#!/usr/bin/env python3
"""scripts/skip-reasons on a ctest log: the skipped tests alone, each with
the reason its own output gives, whether it was skipped by CTest's skip
expression or by GoogleTest."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent.parent / "skip-reasons"
RULE = "-" * 58


def block(number, name, output, verdict):
    return (f"{number}/3 Testing: {name}\n{number}/3 Test: {name}\n"
            f'Command: "x"\nDirectory: /d\n"{name}" start time: now\nOutput:\n{RULE}\n'
            f"{output}<end of output>\nTest time =   0.01 sec\n{RULE}\n{verdict}\n"
            f'"{name}" end time: now\n"{name}" time elapsed: 00:00:00\n{RULE}\n\n')


SKIP = "Test Pass Reason:\nSkip regular expression found in output. Regex=[x]"
LOG = ("Start testing: now\n" + RULE + "\n"
       + block(1, "clock.passes", "[ RUN      ] A.B\nskipped: not me, I passed\n", "Test Passed.")
       + block(2, "clock.locale.C", "skipped: no locales here\n", SKIP)
       + block(3, "clock.Tz.Follows", "[ RUN      ] Tz.Follows\n/f.cpp:5: Skipped\nno TZ there\n"
               "[  SKIPPED ] Tz.Follows (0 ms)\n", SKIP)
       + "End testing: now\n")


class SkipReasons(unittest.TestCase):
    def test_lists_each_skipped_test_with_its_reason_and_no_other(self):
        with tempfile.TemporaryDirectory() as build:
            log = pathlib.Path(build, "Testing", "Temporary", "LastTest.log")
            log.parent.mkdir(parents=True)
            log.write_text(LOG)
            out = subprocess.run([sys.executable, SCRIPT, build], capture_output=True,
                                 text=True, check=True).stdout
        self.assertEqual(out.splitlines(), ["skipped clock.locale.C: no locales here",
                                            "skipped clock.Tz.Follows: no TZ there"])


if __name__ == "__main__":
    unittest.main()
