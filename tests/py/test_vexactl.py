"""vexactl as a real process against vexa-sim run on a copy of the sample configuration."""
import json
import os
import queue
import re
import select
import subprocess
import threading
import time
import tty

import conftest

# In the order of the sample's Vexa.ini: line by line, by head ID, as the tool writes it.
SAMPLE_UNITS = ["DIO_1", "DIO_2", "ADA_1", "ADAC_1", "ENC_1", "DIO_3", "AXSA_1", "SIO_1"]


def sim_lines_started(link):
    """Line and unit states as the simulator reports them, without its cycle count."""
    return link.sim_cmd("status").split("\n", 1)[1]


def device_word(link, unit, id_):
    """The output word of an ID as the simulator shows it for a unit (from its words table)."""
    out = link.sim_cmd("get", unit)
    m = re.search(r"^\s+%d\s+([0-9A-F]{4})h\s+([0-9A-F]{4})h\s+([0-9A-F]{4})h" % id_, out, re.M)
    assert m, out
    return {"status": int(m.group(1), 16), "output": int(m.group(2), 16), "input": int(m.group(3), 16)}


def test_without_an_application_status_says_so_and_starts_nothing(link):
    before = sim_lines_started(link)
    r = link.ctl("status")
    assert r.returncode == 1, r.stdout + r.stderr
    assert "NOT STARTED" in r.stdout
    for unit in SAMPLE_UNITS:
        assert unit in r.stdout
    j = json.loads(link.ctl("status", "--json").stdout)
    assert j["lines_started_by"] == "none" and j["trouble"] is True
    assert [(l["line"], l["started"]) for l in j["boards"][0]["lines"]] == [(1, False), (2, False)]
    # vexactl loaded libVexa as an observer: the lines are as they were (stopped; opening the
    # board configured them from VX20Mst.ini, BCR, as every process's open does) and libVexa's
    # log shows no line start.
    def without_bcr(state):
        return re.sub(r"BCR [0-9A-F]{4}h", "BCR", state)
    assert without_bcr(sim_lines_started(link)) == without_bcr(before)
    logs = [n for n in os.listdir(link.folder) if n.startswith("VexaLog_")]
    assert logs
    for name in logs:
        with open(os.path.join(link.folder, name), encoding="latin-1") as f:
            assert "Start: Line" not in f.read(), name
    # A unit command refuses without --start.
    r = link.ctl("dio", "1", "in")
    assert r.returncode == 1 and "--start" in r.stderr


def test_status_lists_every_board_line_and_unit_and_json_has_the_same_content(link):
    link.hold()
    r = link.ctl("status")
    assert r.returncode == 0, r.stdout + r.stderr
    assert "started by an application" in r.stdout
    assert re.search(r"board 1 VX20Mst: library loaded, board open", r.stdout)
    assert re.search(r"line 1 \(StlMax 21\): started, highest ID 21", r.stdout)
    assert re.search(r"line 2 \(StlMax 27\): started, highest ID 27", r.stdout)
    for unit in SAMPLE_UNITS:
        assert re.search(r"^  %s .* answers$" % unit, r.stdout, re.M), r.stdout
    assert r.stdout.endswith("everything answers\n")

    j = json.loads(link.ctl("status", "--json").stdout)
    assert j["lines_started_by"] == "application" and j["trouble"] is False
    assert [b["kind"] for b in j["boards"]] == ["VX20Mst"]
    assert [(l["line"], l["started"], l["max_id"]) for l in j["boards"][0]["lines"]] == [(1, True, 21), (2, True, 27)]
    assert [u["name"] for u in j["units"]] == SAMPLE_UNITS
    assert all(u["answers"] and u["condition"] == 0 for u in j["units"])
    enc = j["units"][SAMPLE_UNITS.index("ENC_1")]
    assert (enc["kind"], enc["kind_key"], enc["board"], enc["line"], enc["ids"]) == ("ENC", "ENCA", 1, 1,
                                                                                    [16, 17, 18, 19, 20, 21])
    # model carries the Model key, not the Kind key.
    assert j["units"][0]["model"] == "KVD16N"
    # The words are those the simulator holds: DIO_1's fixed inputs.
    assert j["units"][0]["input"] == [0x00A5]


def test_a_unit_made_silent_is_named_and_status_exits_1(link):
    link.hold()
    # A unit's own status word, or a unit that stops answering (the master reports bit 15).
    cases = [("set", "DIO_2", "status", "0x8000"), ("fault", "DIO_3", "silent", "on"),
             ("fault", "ENC_1", "status", "0x8000")]
    silent = []
    for verb, unit, key, value in cases:
        link.sim_cmd(verb, unit, key, value)
        silent.append(unit)
        r = link.wait_for(lambda: (lambda r: r if r.returncode == 1 else None)(link.ctl("status")),
                          unit + " in trouble")
        for u in SAMPLE_UNITS:
            named = re.search(r"^  %s .*\*\* condition 8000h$" % u, r.stdout, re.M) is not None
            assert named == (u in silent), (u, r.stdout)
        # Named in the order of the configuration.
        assert r.stdout.endswith("trouble: " + " ".join(u for u in SAMPLE_UNITS if u in silent) + "\n")
        j = json.loads(link.ctl("status", "--json").stdout)
        assert j["trouble"] is True
        assert sorted(u["name"] for u in j["units"] if not u["answers"]) == sorted(silent)
        assert all(u["condition"] == 0x8000 for u in j["units"] if u["name"] in silent)
        # Text and JSON tell the same: per unit, answering or the same reason.
        text = dict(re.findall(r"^  (\S+) .*?(answers|\*\* .*)$", r.stdout, re.M))
        assert text == {u["name"]: "answers" if u["answers"] else "** " + u["trouble"] for u in j["units"]}
    # Each line also gives the status word of every ID (index = ID): DIO_2's ID 2 reads the
    # time-out, DIO_1's ID 1 answers.
    line1 = j["boards"][0]["lines"][0]
    assert len(line1["id_status"]) == 64
    assert line1["id_status"][2] & 0x8000 and line1["id_status"][1] == 0


def test_dio_commands_reach_the_simulator_and_back(link):
    link.hold()
    r = link.ctl("dio", "1", "out", "0x101")
    assert r.returncode == 0 and r.stdout == "", r.stdout + r.stderr
    assert device_word(link, "DIO_1", 1)["output"] == 0x0101
    assert link.ctl("dio", "1", "out").stdout == "out 0x0101\n"
    assert link.ctl("dio", "1", "in").stdout == "in 0x00A5\n"
    assert link.ctl("dio", "1", "bit", "2").stdout == "in bit 2 1\n"
    assert link.ctl("dio", "1", "bit", "1").stdout == "in bit 1 0\n"
    assert link.ctl("dio", "1", "bit", "15", "1").returncode == 0
    assert device_word(link, "DIO_1", 1)["output"] == 0x8101
    # The simulator's inputs change; vexactl reads the new ones once the link carried them.
    link.sim_cmd("set", "DIO_2", "input", "0x1234")
    link.wait_for(lambda: link.ctl("dio", "2", "in").stdout == "in 0x1234\n", "DIO_2 inputs")


def test_failed_calls_print_the_result_name_and_exit_1(link):
    link.hold()
    cases = [
        (["dio", "9", "in"], "VX_DIO_Open(9): VX_ERR_NO_UNIT (9)\n"),           # no DIO_9 section
        (["dio", "1", "bit", "16"], "VX_DIO_InDataBit: VX_ERR_RANGE (3)\n"),    # bit out of range
        (["enc", "1", "cmd", "3", "1", "0"], "VX_ENC_PutCmd: VX_ERR_RANGE (3)\n"),  # channel 3 of 2
        (["axsa", "1", "status", "5"], "VX_AXSA_GetStatus: VX_ERR_RANGE (3)\n"),  # JNo 5 of 2
        (["words", "1", "3", "128", "1"], "VX_InData: VX_ERR_RANGE (3)\n"),     # line 3 of 2
        # The words read, then the name of the failed read, and no value for it.
        (["words", "1", "1", "128", "63", "2"], "128+63 0x0000\nVX_InData: VX_ERR_RANGE (3)\n"),
    ]
    for args, text in cases:
        r = link.ctl(*args)
        assert (r.returncode, r.stdout) == (1, text), (args, r.stdout, r.stderr)


def test_words_and_poke(link):
    link.hold()
    r = link.ctl("words", "1", "1", "128", "1", "2")
    assert (r.returncode, r.stdout) == (0, "128+1 0x00A5\n128+2 0x5A00\n")
    # Writing a word of a started line needs --yes; without it nothing is written.
    r = link.ctl("poke", "1", "1", "64", "2", "0x77")
    assert r.returncode == 2 and "--yes" in r.stderr
    assert device_word(link, "DIO_2", 2)["output"] == 0
    assert link.ctl("poke", "1", "1", "64", "2", "0x77", "--yes").returncode == 0
    assert device_word(link, "DIO_2", 2)["output"] == 0x77


def test_encoder_and_axis_commands_round_trip(link):
    link.hold()
    # Channel 1 holds 123456789 (VexaSim.ini); command 1 reads it, echoed with bit 7.
    r = link.ctl("enc", "1", "cmd", "1", "1", "0")
    assert (r.returncode, r.stdout) == (0, "status 0x0081 data 123456789\n"), r.stderr
    # JNo 1: move to 2000 ('A', answered with the target). One command per process: each new
    # process's first command carries pair code 1 again (see tools/vexactl/README.md).
    cases = [(["0x41", "0", "2000"], 2000)]
    for args, jdata in cases:
        r = link.ctl("axsa", "1", "cmd", "1", *args)
        assert r.returncode == 0, r.stdout + r.stderr
        m = re.fullmatch(r"status 0x([0-9A-F]{4}) jdata (-?\d+)\n", r.stdout)
        assert m and int(m.group(2)) == jdata, (args, r.stdout)
    assert "target 2000" in link.sim_cmd("get", "AXSA_1")
    # GetStatus answers with the status and data or a named result.
    r = link.ctl("axsa", "1", "status", "1")
    assert re.fullmatch(r"status 0x[0-9A-F]{4} jdata -?\d+\n|VX_AXSA_GetStatus: VX_ERR_\w+ \(\d+\)\n", r.stdout)


def test_analog_commands_round_trip(link):
    link.hold()
    # ADA_1 (IDs 10, 11): inputs 0x400 and 0x7FF, version 0x0123 (VexaSim.ini), answered as 0xE123.
    cases = [(["in", "1"], "in 1 1024\n"), (["in", "2"], "in 2 2047\n"), (["version"], "version 0xE123\n"),
             (["out", "2", "1000"], ""), (["in", "3"], "VX_ADA_InValue: VX_ERR_RANGE (3)\n")]
    for args, text in cases:
        r = link.ctl("ada", "1", *args)
        assert r.stdout == text and r.returncode == (0 if "VX_ERR" not in text else 1), (args, r.stdout, r.stderr)
    assert device_word(link, "ADA_1", 11)["output"] == 1000
    r = link.ctl("ada", "1", "filter", "1")
    assert r.returncode == 0 and re.fullmatch(r"filter 1 -?\d+ -?\d+ -?\d+\n", r.stdout), r.stdout + r.stderr
    # ADAC_1 (ID 12) loops output 1 back to inputs 1 and 3, output 2 to inputs 2 and 4.
    assert link.ctl("adac", "1", "out", "1", "291").returncode == 0
    assert link.ctl("adac", "1", "out", "2", "77").returncode == 0
    for ch, value in [(1, 291), (3, 291), (2, 77), (4, 77)]:
        r = link.ctl("adac", "1", "in", str(ch))
        assert (r.returncode, r.stdout) == (0, "in %d %d\n" % (ch, value)), r.stderr
    r = link.ctl("adac", "1", "out", "3", "1")
    assert (r.returncode, r.stdout) == (1, "VX_ADAC_OutValue: VX_ERR_RANGE (3)\n")


def pty_of(lk, unit):
    """The terminal path of a serial channel the simulator connected to a pseudo-terminal."""
    out = lk.sim_cmd("get", unit)
    m = re.search(r"pty (/\S+)", out)
    assert m, out
    return m.group(1)


def read_bytes(fd, n):
    """n bytes from fd, each wait bounded by conftest.WAIT_S."""
    data = b""
    while len(data) < n:
        ready, _, _ = select.select([fd], [], [], conftest.WAIT_S)
        assert ready, "timed out after %r" % data
        data += os.read(fd, n - len(data))
    return data


def test_serial_commands_round_trip_through_a_terminal(link):
    lk = link
    lk.hold()
    lk.sim_cmd("set", "SIO_1", "mode1", "pty")
    fd = os.open(pty_of(lk, "SIO_1"), os.O_RDWR | os.O_NOCTTY)
    try:
        tty.setraw(fd)
        assert lk.ctl("sio", "1", "config", "1", "9600", "8", "0", "1", "1024", "1024").returncode == 0
        r = lk.ctl("sio", "1", "send", "1", "hello serial")
        assert (r.returncode, r.stdout) == (0, "sent 12\n"), r.stderr
        assert read_bytes(fd, 12) == b"hello serial"
        # Exactly COUNT bytes; without a count, what arrives within the time-out.
        os.write(fd, b"pong\x01")
        # A process receives once it configured the channel (its receive thread starts then).
        r = lk.ctl("sio", "1", "recv", "1", "5", "--timeout", "5000", "--config", "0,0,0,0,4096,4096")
        assert (r.returncode, r.stdout) == (0, "received 5 pong\\x01\n"), r.stdout + r.stderr
        os.write(fd, b"abc")
        r = lk.ctl("sio", "1", "recv", "1", "--timeout", "1000", "--config", "0,0,0,0,4096,4096")
        assert (r.returncode, r.stdout) == (0, "received 3 abc\n"), r.stdout + r.stderr
        r = lk.ctl("sio", "1", "recv", "1", "--timeout", "100", "--config", "0,0,0,0,4096,4096")
        assert (r.returncode, r.stdout) == (1, "VX_SIO_GetData: VX_ERR_TIMEOUT (17)\n"), r.stdout + r.stderr
    finally:
        os.close(fd)
    r = lk.ctl("sio", "1", "send", "3", "x")
    assert (r.returncode, r.stdout) == (1, "VX_SIO_PutData: VX_ERR_RANGE (3)\n")


def test_watch_streams_one_json_object_per_refresh_until_stopped(link):
    holder = link.hold()
    seqs = [json.loads(holder.lines.get(timeout=conftest.WAIT_S))["sequence"] for _ in range(3)]
    assert seqs == [2, 3, 4]
    holder.terminate()
    assert holder.wait(timeout=30) == 0
    # The holder was the last application: unloading libVexa stopped the lines again.
    link.wait_for(lambda: "stopped" in sim_lines_started(link), "lines stopped")


def test_configuration_that_cannot_be_read_exits_2(link):
    os.remove(os.path.join(link.folder, "Vexa.ini"))
    r = link.ctl("status")
    assert r.returncode == 2 and "Vexa.ini" in r.stderr
    with open(os.path.join(link.folder, "Vexa.ini"), "w") as f:
        f.write("[VEXA]\nBoard=0\n")
    assert link.ctl("status", "--json").returncode == 2
    assert link.ctl("frobnicate").returncode == 2


# Command lines that are wrong: exit 2, nothing on stdout, and the message names the fault.
BAD_COMMAND_LINES = [
    (["status", "--jsno"], "unknown option '--jsno'"),
    (["watch", "--intreval", "100"], "unknown option '--intreval'"),
    (["watch", "--interval"], "option '--interval' needs a value"),
    (["watch", "--interval", "5"], "--interval 5"),
    (["status", "--json=yes"], "option '--json' takes no value"),
    (["status", "-x"], "unknown option '-x'"),
    (["stop", "--start"], "unknown option '--start'"),
    (["stop", "now"], "unexpected argument 'now'"),
    (["dio", "1", "in", "--yes"], "unknown option '--yes'"),
    (["frobnicate"], "unknown command 'frobnicate'"),
    (["help", "frobnicate"], "unknown command 'frobnicate'"),
    (["status", "DIO_9"], "no unit DIO_9"),
    (["status", "--line", "1/3"], "no board 1 line 3"),
    (["status", "--line", "1-2"], "--line 1-2"),
    ([], "usage: vexactl"),
]


def test_bad_command_lines_exit_2_and_name_the_fault(link):
    for args, text in BAD_COMMAND_LINES:
        r = link.ctl(*args)
        assert (r.returncode, r.stdout) == (2, ""), (args, r.stdout, r.stderr)
        assert text in r.stderr, (args, r.stderr)


def test_help_and_version_go_to_stdout_and_exit_0(link):
    import pathlib
    cmake = (pathlib.Path(__file__).parents[2] / "CMakeLists.txt").read_text()
    version = re.search(r"project\(Vexa VERSION (\S+)", cmake).group(1)
    r = link.ctl("--version")
    assert (r.returncode, r.stdout, r.stderr) == (0, "vexactl %s\n" % version, "")
    general = link.ctl("--help")
    assert general.returncode == 0 and general.stderr == ""
    assert link.ctl("help").stdout == general.stdout
    for command in ["status", "watch", "stop", "words", "poke", "dio", "ada", "adac", "enc", "axsa", "sio"]:
        assert re.search(r"^  %s\b" % command, general.stdout, re.M), command
        for args in (["help", command], [command, "--help"], [command, "-h"]):
            r = link.ctl(*args)
            assert (r.returncode, r.stderr) == (0, ""), args
            assert r.stdout.startswith("usage: vexactl %s" % command), (args, r.stdout)
            assert r.stdout != general.stdout


def test_status_filters_and_negative_numbers_are_arguments(link):
    link.hold()
    def shown(*args):
        j = json.loads(link.ctl("status", "--json", *args).stdout)
        return ([u["name"] for u in j["units"]],
                [(b["board"], l["line"]) for b in j["boards"] for l in b["lines"]])
    cases = [
        (["DIO_2"], (["DIO_2"], [(1, 1)])),
        (["axsa_1", "DIO_1"], (["DIO_1", "AXSA_1"], [(1, 1), (1, 2)])),
        (["--line", "1/2"], (["DIO_3", "AXSA_1", "SIO_1"], [(1, 2)])),
        (["DIO_1", "--line", "1/2"], (["DIO_1", "DIO_3", "AXSA_1", "SIO_1"], [(1, 1), (1, 2)])),
    ]
    for args, want in cases:
        assert shown(*args) == want, args
    r = link.ctl("status", "DIO_3", "--line", "1/2")
    assert r.returncode == 0 and "line 1 (" not in r.stdout and r.stdout.endswith("everything answers\n")
    # A unit in trouble counts only where it is shown.
    link.sim_cmd("set", "DIO_2", "status", "0x8000")
    link.wait_for(lambda: link.ctl("status", "DIO_2").returncode == 1, "DIO_2 in trouble")
    assert link.ctl("status", "--line", "1/2").returncode == 0
    # A negative number is an argument, not an option.
    r = link.ctl("ada", "1", "out", "2", "-100")
    assert r.returncode == 0, r.stdout + r.stderr


def test_json_stays_valid_for_a_folder_whose_name_is_not_utf8(link):
    folder = os.path.join(os.fsencode(link.folder), b"caf\xe9 \xed\xa0\x80 \xc3\"q\x01")
    os.mkdir(folder)
    with open(os.path.join(link.folder, "Vexa.ini"), "rb") as f:
        ini = f.read()
    with open(os.path.join(folder, b"Vexa.ini"), "wb") as f:
        f.write(ini.replace(b"Kind=DIO", b"Kind=D\xffIO", 1))
    r = subprocess.run([conftest.VEXACTL, "status", "--json"], cwd=folder, env=link.env, capture_output=True,
                       timeout=60)
    assert r.returncode == 1, r.stderr
    j = json.loads(r.stdout.decode("utf-8"))  # strict: raises on any byte that is not UTF-8
    assert j["folder"].endswith("caf\ufffd \ufffd\ufffd\ufffd \ufffd\"q\x01/Vexa.ini"), j["folder"]
    assert j["units"][0]["kind_key"] == "D\ufffdIO"


def test_watch_redraws_only_on_a_terminal(link):
    import pty
    outputs = {}
    for where in ("pipe", "terminal"):
        master, slave = pty.openpty() if where == "terminal" else os.pipe()
        p = subprocess.Popen([conftest.VEXACTL, "watch", "--interval", "50", "DIO_1"], cwd=link.folder,
                             env=link.env, stdout=slave, stderr=subprocess.DEVNULL)
        os.close(slave)
        data = b""
        try:
            while data.count(b"\ntrouble:") < 2:  # the last line of each look
                ready, _, _ = select.select([master], [], [], conftest.WAIT_S)
                assert ready, data
                data += os.read(master, 65536)
        finally:
            p.terminate()
            p.wait(timeout=30)
            os.close(master)
        outputs[where] = data
    assert b"\x1b[" not in outputs["pipe"] and b"\n\nVexa.ini: " in outputs["pipe"]
    assert outputs["terminal"].startswith(b"\x1b[H\x1b[2J")
    # Only DIO_1 of the sample is shown.
    assert b"DIO_2" not in outputs["pipe"] and b"DIO_1" in outputs["pipe"]


def test_a_board_library_that_cannot_be_found_is_named(tmp_path):
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    (tmp_path / "Vexa.ini").write_text("[VEXA]\r\nBoard=1\r\n[BOARD_1]\r\nKind=NoSuchBoard\r\nLineMax=1\r\n"
                                       "StlMax_1=4\r\n[DIO_1]\r\nKind=DIO\r\nBoard=1\r\nLine=1\r\nId=1\r\n")
    env = dict(os.environ, VEXA_RUNTIME_DIR=str(runtime))
    r = subprocess.run([conftest.VEXACTL, "--start", "status"], cwd=tmp_path, env=env, capture_output=True,
                       text=True, timeout=60)
    assert r.returncode == 1, r.stdout + r.stderr
    assert ("board 1 NoSuchBoard: library not loaded: no libNoSuchBoard.so beside libVexa or in the loader's "
            "folders") in r.stdout
    assert re.search(r"^  DIO_1 .* \*\* library not loaded: no libNoSuchBoard.so", r.stdout, re.M), r.stdout


def test_watch_whose_output_nobody_reads_still_stops_on_sigterm(link):
    import fcntl
    import termios
    r, w = os.pipe()
    fcntl.fcntl(w, 1031, 4096)  # F_SETPIPE_SZ: one page, less than one object
    p = subprocess.Popen([conftest.VEXACTL, "--start", "watch", "--json", "--interval", "10"], cwd=link.folder,
                         env=link.env, stdout=w, stderr=subprocess.DEVNULL)
    os.close(w)
    try:
        # Read the first object, then no more: once the pipe holds bytes again (it has room for
        # one page only) and vexactl sleeps elsewhere than between refreshes, it is in a write
        # that cannot end.
        first = b""
        while not first.endswith(b"\n"):
            first += os.read(r, 1)
        def stuck():
            full = int.from_bytes(fcntl.ioctl(r, termios.FIONREAD, bytes(4)), "little") > 0
            wchan = open("/proc/%d/wchan" % p.pid).read()  # where it sleeps: not between refreshes
            return full and wchan not in ("0", "") and "sigtimedwait" not in wchan and "nanosleep" not in wchan

        link.wait_for(stuck, "vexactl waiting to write an object nobody reads")
        assert p.poll() is None
        p.terminate()
        assert p.wait(timeout=conftest.WAIT_S) == 0
        # It unloaded libVexa in order: as the last process it stopped the lines.
        assert "stopped" in link.sim_cmd("status")
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        os.close(r)


def watcher(link):
    """vexactl watch --json as an observer, its objects read as they come (w.lines)."""
    p = subprocess.Popen([conftest.VEXACTL, "watch", "--json", "--interval", "50"], cwd=link.folder, env=link.env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    p.lines = queue.Queue()
    threading.Thread(target=lambda: [p.lines.put(line) for line in p.stdout], daemon=True).start()
    link.holders.append(p)
    return p


def latest(w):
    """The newest object a watcher wrote once a fresh one has come."""
    line = w.lines.get(timeout=conftest.WAIT_S)
    while not w.lines.empty():
        line = w.lines.get_nowait()
    return json.loads(w.lines.get(timeout=conftest.WAIT_S))


def test_watchers_never_keep_the_lines_started_and_stop_ends_what_a_killed_application_left(link):
    watchers = [watcher(link), watcher(link)]
    app = link.hold()
    assert link.ctl("dio", "3", "out", "0x5a").returncode == 0
    assert device_word(link, "DIO_3", 5)["output"] == 0x5A
    for w in watchers:
        assert latest(w)["lines_started_by"] == "application"
    # The application ends: its lines stop within a second, the watchers running on.
    ended = time.monotonic()
    app.terminate()
    assert app.wait(timeout=30) == 0
    link.wait_for(lambda: sim_lines_started(link).count("stopped") == 2, "lines stopped")
    assert time.monotonic() - ended < 1.0
    assert device_word(link, "DIO_3", 5)["output"] == 0
    for w in watchers:
        assert w.poll() is None
        j = latest(w)
        assert j["lines_started_by"] == "none"
        assert [l["started"] for l in j["boards"][0]["lines"]] == [False, False]

    # An application killed leaves its lines started; stop is refused while it lives.
    killed = link.hold()
    assert link.ctl("dio", "3", "out", "0x5a").returncode == 0
    r = link.ctl("stop")
    assert r.returncode == 1 and "application holds libVexa" in r.stderr
    killed.kill()
    killed.wait(timeout=30)
    assert sim_lines_started(link).count("stopped") == 0
    r = link.ctl("status")
    assert r.returncode == 1, r.stdout + r.stderr
    assert "STARTED, NO LIVE APPLICATION" in r.stdout
    assert r.stdout.endswith("trouble: lines started, no live application: board 1 line 1, board 1 line 2 "
                              "(vexactl stop stops them)\n"), r.stdout
    j = json.loads(link.ctl("status", "--json").stdout)
    assert j["lines_started_by"] == "orphaned" and j["trouble"] is True
    assert [l["trouble"] for l in j["boards"][0]["lines"]] == ["lines started, no live application"] * 2
    for w in watchers:
        assert latest(w)["lines_started_by"] == "orphaned"
    # A unit command does not act on them: it needs an application.
    assert link.ctl("dio", "3", "out").returncode == 1

    r = link.ctl("stop")
    assert (r.returncode, r.stdout) == (0, "board 1 line 1: stopped\nboard 1 line 2: stopped\n"), r.stderr
    assert sim_lines_started(link).count("stopped") == 2
    assert device_word(link, "DIO_3", 5)["output"] == 0
    assert json.loads(link.ctl("status", "--json").stdout)["lines_started_by"] == "none"
    for w in watchers:
        assert latest(w)["lines_started_by"] == "none"
        w.terminate()
        assert w.wait(timeout=30) == 0
    assert sim_lines_started(link).count("stopped") == 2


def test_a_watch_started_before_the_boards_exist_attaches_when_an_application_comes(link):
    link.sim.terminate()
    assert link.sim.wait(timeout=30) == 0  # its devices are removed
    w = watcher(link)
    j = latest(w)
    assert j["lines_started_by"] == "none" and j["boards"][0]["check"] != 0
    link.sim = subprocess.Popen([conftest.VEXA_SIM, "run", link.folder], cwd=link.folder, env=link.env,
                                stdout=link.log, stderr=subprocess.STDOUT)
    link.wait_for(lambda: link.run([conftest.VEXA_SIM, "status"]).returncode == 0, "vexa-sim up again")
    link.hold()
    link.wait_for(lambda: (lambda j: j["lines_started_by"] == "application" and j["boards"][0]["check"] == 0 and
                           all(l["started"] for l in j["boards"][0]["lines"]))(latest(w)), "the watch attached")
