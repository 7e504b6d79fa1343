"""vexactl's scan, since-times, events, decoded bits, board identity and log level, as real
processes against vexa-sim run on a copy of the sample configuration."""
import glob
import json
import os
import queue
import re
import shutil
import subprocess
import threading
import time

import conftest


def set_key(folder, section, key, value):
    """Vexa.ini of folder with one key of one section changed (the sample writes each once)."""
    path = os.path.join(folder, "Vexa.ini")
    with open(path, encoding="latin-1") as f:
        text = f.read()
    head, sep, rest = text.partition("[%s]\n" % section)
    assert sep, section
    rest, n = re.subn(r"^%s=.*$" % key, "%s=%s" % (key, value), rest, count=1, flags=re.M)
    assert n == 1, (section, key)
    with open(path, "w", encoding="latin-1") as f:
        f.write(head + sep + rest)


def other_folder(link, tmp_path):
    """A second configuration folder on the same link (same runtime directory and devices):
    its Vexa.ini may differ from what the simulator emulates."""
    folder = str(tmp_path / "other")
    os.mkdir(folder)
    for name in ("Vexa.ini", "VX20Mst.ini"):
        shutil.copy(os.path.join(link.folder, name), folder)
    return folder


def ctl_in(link, folder, *args):
    return subprocess.run([conftest.VEXACTL, *args], cwd=folder, env=link.env, capture_output=True, text=True,
                          timeout=30)


def unit(j, name):
    return next(u for u in j["units"] if u["name"] == name)


def scan_line(j, board, line):
    return next(l for l in j["lines"] if (l["board"], l["line"]) == (board, line))


def test_the_simulator_reports_an_id_without_a_unit_as_not_answering(link):
    link.hold()
    # ID 3 of line 1 has no unit; ID 1 has DIO_1; ID 28 lies above line 2's highest ID 27.
    assert link.ctl("words", "1", "1", "0", "3").stdout == "0+3 0x8000\n"
    assert link.ctl("words", "1", "1", "0", "1").stdout == "0+1 0x0000\n"
    assert link.ctl("words", "1", "2", "0", "28").stdout == "0+28 0x0000\n"


def test_scan_is_clean_on_the_sample_and_names_missing_and_unexpected_units(link, tmp_path):
    link.hold()
    r = link.ctl("scan")
    assert r.returncode == 0, r.stdout + r.stderr
    assert r.stdout.endswith("scan: every configured unit answers and nothing else does\n")
    j = json.loads(link.ctl("scan", "--json").stdout)
    assert j["differences"] == 0
    assert scan_line(j, 1, 1)["answering"] == [1, 2, 10, 11, 12] + list(range(16, 22))
    assert scan_line(j, 1, 2)["present"] == ["DIO_3", "AXSA_1", "SIO_1"]

    # Vexa.ini of another folder moves DIO_3 from ID 5 to 7 and gives ENC_1 four IDs of six.
    folder = other_folder(link, tmp_path)
    set_key(folder, "DIO_3", "Id", "7")
    set_key(folder, "ENC_1", "Id", "16,17,18,19")
    r = ctl_in(link, folder, "scan")
    assert r.returncode == 1, r.stdout + r.stderr
    assert re.search(r"^  MISSING     DIO_3 \(IDs 7\): no answer on ID 7$", r.stdout, re.M), r.stdout
    assert re.search(r"^  UNEXPECTED  ID 5 answers", r.stdout, re.M), r.stdout
    assert "scan: 4 differences" in r.stdout
    j = json.loads(ctl_in(link, folder, "scan", "--json").stdout)
    line1, line2 = scan_line(j, 1, 1), scan_line(j, 1, 2)
    assert [(m["name"], m["not_answering"]) for m in line2["missing"]] == [("DIO_3", [7])]
    assert line2["unexpected"] == [5]
    assert line1["missing"] == [] and line1["unexpected"] == [20, 21]
    assert len(line1["hints"]) == 2 and all("ENC_1" in h for h in line1["hints"]), line1["hints"]
    assert j["differences"] == 4
    # --line narrows the scan, and its exit status, to that line.
    j = json.loads(ctl_in(link, folder, "scan", "--line", "1/2", "--json").stdout)
    assert [(l["board"], l["line"]) for l in j["lines"]] == [(1, 2)]
    assert ctl_in(link, folder, "scan", "extra").returncode == 2


def test_scan_of_lines_nobody_started_is_a_difference(link):
    r = link.ctl("scan", "--json")
    assert r.returncode == 1
    j = json.loads(r.stdout)
    assert all(not l["scanned"] and "not started" in l["note"] for l in j["lines"])


def test_status_json_of_a_silent_unit_carries_its_state_and_since_time(link):
    link.hold()
    j = json.loads(link.ctl("status", "--json").stdout)
    dio3 = unit(j, "DIO_3")
    assert (dio3["state"], dio3["condition_bits"]) == ("answering", [])
    assert isinstance(dio3["since"], int)
    answering_since = dio3["since"]
    before = int(time.time())
    link.sim_cmd("fault", "DIO_3", "silent", "on")
    j = link.wait_for(lambda: (lambda j: j if unit(j, "DIO_3")["state"] == "silent" else None)(
        json.loads(link.ctl("status", "--json").stdout)), "DIO_3 silent")
    dio3 = unit(j, "DIO_3")
    # A change vexactl saw: after the last look that saw it answering, not before the fault.
    assert dio3["since_first_seen"] is False
    assert answering_since <= dio3["changed_after"] <= dio3["since"]
    assert dio3["since"] >= before - 1
    assert [b["bit"] for b in dio3["condition_bits"]] == [15]
    assert "no answer from the unit" in dio3["condition_bits"][0]["meaning"]
    assert unit(j, "DIO_1")["state"] == "answering"
    r = link.ctl("status", "DIO_3")
    assert re.search(r"^      silent since \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(changed after ", r.stdout, re.M), r.stdout
    assert re.search(r"^      bit 15 \(8000h\): no answer from the unit.*; check ", r.stdout, re.M), r.stdout


def test_watch_keeps_the_changes_of_state_as_events(link):
    link.hold()
    p = subprocess.Popen([conftest.VEXACTL, "watch", "--json", "--interval", "50"], cwd=link.folder, env=link.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in p.stdout], daemon=True).start()
    try:
        def events_until(wanted):
            deadline = time.monotonic() + conftest.WAIT_S
            while time.monotonic() < deadline:
                j = json.loads(lines.get(timeout=conftest.WAIT_S))
                got = [(e["unit"], e["from"], e["to"]) for e in j["events"]]
                if got[-len(wanted):] == wanted:
                    return j
            raise AssertionError("no events %r" % wanted)
        assert json.loads(lines.get(timeout=conftest.WAIT_S))["events"] == []
        link.sim_cmd("fault", "DIO_3", "silent", "on")
        events_until([("DIO_3", "answering", "silent")])
        link.sim_cmd("fault", "DIO_3", "silent", "off")
        j = events_until([("DIO_3", "answering", "silent"), ("DIO_3", "silent", "answering")])
        assert all(isinstance(e["time"], int) for e in j["events"])
    finally:
        p.terminate()
        p.wait(timeout=30)
        p.stdout.close()


def test_a_damaged_since_file_is_never_trusted_blindly(link):
    link.hold()
    assert link.ctl("status").returncode == 0
    files = glob.glob(os.path.join(link.env["VEXA_RUNTIME_DIR"], "vexactl-since-*"))
    assert len(files) == 1
    path = files[0]
    header = b"vexactl since 1\n"
    cases = [
        ("binary bytes", b"\x00\xff\xfe" * 5000),
        ("lines that are not exactly as written",
         header + b"DIO_1 silent 20 10 30\nDIO_2 silent x 1 2\nADA_1 silent 5 6 7\nDIO/3 silent 1 1 1\n"
                  b"DIO_3 asleep 1 1 1\nSIO_1 silent 1 1 1 1\nAXSA_1 silent 99999999999999999 0 1\n"
                  b"GONE_1 silent 20 10 30\n"),
        ("a file far too large", header + b"DIO_1 silent 20 10 30\n" * 20000),
    ]
    for what, content in cases:
        os.remove(path)
        with open(path, "wb") as f:
            f.write(content)
        r = link.ctl("status", "--json")
        assert r.returncode == 0, (what, r.stderr)
        j = json.loads(r.stdout)
        assert all(u["state"] == "answering" and isinstance(u["since"], int) for u in j["units"]), what
        # Only the one well-formed line is taken: DIO_1 was silent until its look at 30.
        changed = {u["name"]: u["changed_after"] for u in j["units"] if not u["since_first_seen"]}
        assert changed == ({"DIO_1": 30} if what.startswith("lines") else {}), (what, changed)
        # Rewritten whole, with the units of Vexa.ini only (GONE_1 is not one).
        with open(path, "rb") as f:
            book = f.read()
        assert book.startswith(header) and b"GONE_1" not in book and book.count(b"\n") == 1 + 8, what
    # A folder in the file's place: status still answers and says why nothing was kept.
    os.remove(path)
    os.mkdir(path)
    r = link.ctl("status", "--json")
    assert r.returncode == 0 and json.loads(r.stdout)["trouble"] is False
    assert "vexactl-since-" in r.stderr


def test_boards_names_the_library_and_its_identity(link):
    r = link.ctl("boards", "--json")
    assert r.returncode == 0, r.stdout + r.stderr
    b = json.loads(r.stdout)["boards"][0]
    assert (b["board"], b["kind"], b["check"], b["info_result"]) == (1, "VX20Mst", 0, 0)
    assert os.path.basename(b["library_file"]) == "libVX20Mst.so"
    assert b["board_name"].startswith("LCX20") and b["version"] and b["dll_name"]
    assert len(b["info"]) == 10
    text = link.ctl("boards").stdout
    assert "library:  " + b["library_file"] in text and "version:  " + b["version"] in text


def test_log_level_changes_only_its_key_and_says_when_it_applies(link):
    path = os.path.join(link.folder, "VexaLog.ini")
    original = b"; kept as written\r\n[LOG]\r\nLOGMAXLINE=100\r\n\r\n[Other]\r\nLOGLEVEL=1H\r\n"
    with open(path, "wb") as f:
        f.write(original)
    r = link.ctl("log", "level")
    assert r.returncode == 0 and "LOGLEVEL not set: libVexa's default level FFFFFF07h applies" in r.stdout
    r = link.ctl("log", "level", "0x1f")
    assert r.returncode == 0, r.stderr
    assert "LOGLEVEL 0000001Fh" in r.stdout and "next load" in r.stdout
    with open(path, "rb") as f:
        written = f.read()
    assert written.replace(b"LOGLEVEL=1fH\r\n", b"", 1) == original
    for bad in (["log", "level", "zz"], ["log", "level", "0x100000000"], ["log", "size"], ["log"]):
        r = link.ctl(*bad)
        assert r.returncode == 2 and r.stdout == "", bad
    with open(path, "rb") as f:
        assert f.read() == written
