"""Shared pieces of the Python test suites: the programs under test (paths from ctest's
environment) and a configuration folder with `vexa-sim run` on it as a real process, in a
runtime directory of its own."""
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

import pytest

VEXACTL = os.environ.get("VEXACTL", "vexactl")
VEXA_SIM = os.environ.get("VEXA_SIM", "vexa-sim")
EXAMPLE_CONFIG = os.environ.get("VEXA_EXAMPLE_CONFIG",
                                os.path.join(os.path.dirname(__file__), "..", "..", "examples", "config"))

# How long a wait for the simulator or a value on the link may take before the test fails.
WAIT_S = 10.0


class Link:
    """A configuration folder with vexa-sim run on it; every program runs with the folder as
    its current directory and the link's runtime directory."""

    def __init__(self, folder: str):
        self.folder = folder
        self.env = dict(os.environ, VEXA_RUNTIME_DIR=os.path.join(folder, "runtime"))
        os.mkdir(self.env["VEXA_RUNTIME_DIR"], 0o700)
        for name in os.listdir(EXAMPLE_CONFIG):
            shutil.copy(os.path.join(EXAMPLE_CONFIG, name), folder)
        self.log = open(os.path.join(folder, "vexa-sim.out"), "w")
        self.sim = subprocess.Popen([VEXA_SIM, "run", folder], cwd=folder, env=self.env,
                                    stdout=self.log, stderr=subprocess.STDOUT)
        self.holders = []
        deadline = time.monotonic() + WAIT_S
        while self.run([VEXA_SIM, "status"]).returncode != 0:
            if self.sim.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError("vexa-sim did not come up: " + open(self.log.name).read())

    def run(self, args, timeout=30):
        return subprocess.run(args, cwd=self.folder, env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def ctl(self, *args, timeout=30):
        return self.run([VEXACTL, *args], timeout=timeout)

    def sim_cmd(self, *args):
        r = self.run([VEXA_SIM, *args])
        assert r.returncode == 0, r.stdout + r.stderr
        return r.stdout

    def hold(self):
        """Starts an application that holds libVexa (vexactl --start watch --json): it starts the
        lines as the first process; returns once its first refresh shows them started. Its
        objects are read as they come (holder.lines), so it never blocks on a full pipe."""
        p = subprocess.Popen([VEXACTL, "--start", "watch", "--json", "--interval", "100"], cwd=self.folder,
                             env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        p.lines = queue.Queue()
        threading.Thread(target=lambda: [p.lines.put(line) for line in p.stdout], daemon=True).start()
        self.holders.append(p)
        first = p.lines.get(timeout=WAIT_S)
        assert '"lines_started_by":"vexactl"' in first, first
        return p

    def wait_for(self, probe, what):
        """Repeats probe() until it returns a true value (bounded by WAIT_S): for values that
        the simulator's link cycle carries from one side to the other."""
        deadline = time.monotonic() + WAIT_S
        while True:
            value = probe()
            if value:
                return value
            assert time.monotonic() < deadline, "timed out waiting for " + what

    def close(self):
        for p in self.holders:
            if p.poll() is None:
                p.terminate()
                p.wait(timeout=30)
            p.stdout.close()
        if self.sim.poll() is None:
            self.sim.terminate()
            self.sim.wait(timeout=30)
        self.log.close()


def make_link():
    folder = tempfile.mkdtemp(prefix="vexa-py-")
    try:
        return Link(folder)
    except Exception:
        shutil.rmtree(folder, ignore_errors=True)
        raise


@pytest.fixture
def link():
    """The sample configuration under a running simulator."""
    lk = make_link()
    yield lk
    lk.close()
    shutil.rmtree(lk.folder, ignore_errors=True)
