"""VEXA_LOG_DIR sends libVexa's log files to another folder; without it they stay in the current
directory. An application (vexactl --start) loads libVexa in the configuration folder."""
import os
import subprocess

import conftest


def log_files(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith("VexaLog_") and n.endswith(".log"))


def read_log(folder):
    return "".join(open(os.path.join(folder, n), encoding="ascii").read() for n in log_files(folder))


def test_log_files_follow_vexa_log_dir(link, tmp_path):
    cases = [
        ("unset", None),
        ("empty", ""),            # an empty value is no folder: the current directory
        ("absolute", str(tmp_path / "logs")),
        ("relative", "rel-logs"),  # resolved against the current directory at load
    ]
    for label, value in cases:
        env = dict(link.env)
        env.pop("VEXA_LOG_DIR", None)
        if value is not None:
            env["VEXA_LOG_DIR"] = value
            if value:
                os.makedirs(os.path.join(link.folder, value), exist_ok=True)
        for n in log_files(link.folder):
            os.remove(os.path.join(link.folder, n))
        r = subprocess.run([conftest.VEXACTL, "--start", "status"], cwd=link.folder, env=env, capture_output=True,
                           text=True, timeout=60)
        assert r.returncode == 0, (label, r.stdout + r.stderr)
        expected = link.folder if not value else os.path.join(link.folder, value)
        log = read_log(expected)
        assert "---------- Vexa DLL (Vexa.dll) Service Start ----------" in log, label
        assert "---------- Vexa DLL (Vexa.dll) Service Stop -----------" in log, label
        if value:
            assert log_files(link.folder) == [], label
        # The log INI (counters written at unload) stays beside Vexa.ini.
        assert os.path.exists(os.path.join(link.folder, "VexaLog.ini")), label


def test_a_log_folder_that_does_not_exist_leaves_libvexa_inactive_and_says_why(link):
    env = dict(link.env, VEXA_LOG_DIR=os.path.join(link.folder, "missing"))
    r = subprocess.run([conftest.VEXACTL, "--start", "status", "--json"], cwd=link.folder, env=env,
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 1
    assert "VEXA_LOG_DIR=" + os.path.join(link.folder, "missing") in r.stderr
    assert '"check":256' in r.stdout  # no board library was loaded
    assert log_files(link.folder) == []
