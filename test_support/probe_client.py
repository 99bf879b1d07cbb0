"""Drives mekkoro-probe over its line protocol (see ui/qt/tests/probe.cpp),
and the ok/FAIL lines and exit status the scripts that drive it report."""

import select
import subprocess
import tempfile
import time

import xharness

# ctest's status for a test that cannot run here.
SKIP = 77
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def run_failed(error):
    """An exception that ended the run early, as one failure; the report
    must still come out."""
    check(False, "the run went through (%s: %s)" % (type(error).__name__, error))


def summary():
    """Prints the failure count; the script's exit status."""
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


class Probe:
    def __init__(self, path, env, preexec_fn=None):
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.err, env=env, text=True, bufsize=1,
                                     preexec_fn=preexec_fn)

    def line(self, timeout=10.0):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            raise RuntimeError("probe said nothing for %.0f s" % timeout)
        text = self.proc.stdout.readline()
        if not text:
            raise RuntimeError("probe ended (status %s): %s" % (self.proc.wait(), self.stderr()[-500:]))
        return text.strip()

    def expect(self, word, timeout=10.0):
        while True:
            text = self.line(timeout)
            if text.split()[0] == word:
                return text

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def command(self, command, answer):
        self.send(command)
        return self.expect(answer)

    def report(self):
        text = self.command("report", "report")
        return dict(part.split("=", 1) for part in text.split()[1:])

    def until(self, predicate, timeout=5.0):
        """The first report that satisfies predicate within timeout, else
        the last report."""
        end = time.monotonic() + timeout
        while True:
            r = self.report()
            if predicate(r) or time.monotonic() > end:
                return r
            time.sleep(0.05)

    def quit(self, timeout):
        """Asks the probe to close; its exit status, or None if it still
        runs after timeout seconds."""
        self.send("quit")
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    alive = xharness.Program.alive
    stderr = xharness.Program.stderr

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
