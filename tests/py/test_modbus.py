"""vexa-modbus as a real process against vexa-sim run on a copy of the sample configuration,
read and written by real Modbus clients: mbpoll, pymodbus (run by an interpreter that has it)
and raw frames over a socket."""
import os
import re
import signal
import socket
import struct
import subprocess
import textwrap
import threading
import time

import pytest

import conftest
from test_vexactl import device_word

VEXA_MODBUS = os.environ.get("VEXA_MODBUS", "vexa-modbus")
MBPOLL = os.environ.get("VEXA_MBPOLL", "mbpoll")
PYMODBUS_PYTHON = os.environ.get("VEXA_PYMODBUS_PYTHON", "python3")

# Addresses of the sample's units by the map's rule: slot = ((board-1)*4 + (line-1))*63 + ID-1.
DIO_1, DIO_2, DIO_3 = 0, 1, 63 + 4
STATUS_BASE = 1024


class Gateway:
    """vexa-modbus serving on a free port of 127.0.0.1, in the link's folder."""

    def __init__(self, link, *args):
        self.p = subprocess.Popen([VEXA_MODBUS, "--listen", "127.0.0.1:0", *args], cwd=link.folder, env=link.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.p.stdout.readline()
        m = re.match(r"vexa-modbus: listening on 127\.0\.0\.1:(\d+), ", first)
        assert m, first + self.p.stderr.read()
        self.port = int(m.group(1))

    def stop(self, sig=signal.SIGTERM):
        """Ends it with sig; returns its last status line."""
        self.p.send_signal(sig)
        out, err = self.p.communicate(timeout=30)
        assert self.p.returncode == 0, out + err
        return out.strip().splitlines()[-1]

    def kill(self):
        if self.p.poll() is None:
            self.p.kill()
            self.p.communicate(timeout=30)


@pytest.fixture
def gateways(link):
    started = []

    def start(*args):
        g = Gateway(link, *args)
        started.append(g)
        return g
    yield start
    for g in started:
        g.kill()


def mbpoll(port, table, ref, count=1, *values):
    """mbpoll once, PDU addresses; the values it read (or its failure text)."""
    # A write takes its count from the values.
    count_args = [] if values else ["-c", str(count)]
    r = subprocess.run([MBPOLL, "-m", "tcp", "-p", str(port), "-t", table, "-0", "-r", str(ref), *count_args,
                        "-1", "-o", "2", "127.0.0.1", *[str(v) for v in values]],
                       capture_output=True, text=True, timeout=30)
    if values:
        return r.returncode, r.stdout + r.stderr
    return [int(v, 0) for v in re.findall(r"^\[\d+\]:\s+(\S+)", r.stdout, re.M)] or r.stdout + r.stderr


def pymodbus(port, body):
    """Runs a pymodbus client script (the client is `c`); returns what it prints."""
    script = "from pymodbus.client import ModbusTcpClient\nc = ModbusTcpClient('127.0.0.1', port=%d)\n" \
             "assert c.connect()\n" % port + textwrap.dedent(body)
    r = subprocess.run([PYMODBUS_PYTHON, "-c", script], capture_output=True, text=True, timeout=30)
    assert r.returncode == 0, r.stdout + r.stderr
    return r.stdout.strip()


def test_map_follows_board_line_and_id_and_adding_a_unit_elsewhere_keeps_the_others(link):
    def csv_rows():
        r = link.run([VEXA_MODBUS, "map", "--csv"])
        assert r.returncode == 0, r.stderr
        return r.stdout.splitlines()[1:]
    rows = csv_rows()
    # The rule, per table: word addresses by slot, the status words above them, DIO bits by 16.
    for row in ["input_register,%d,DIO_3,DIO,1,2,5,input," % DIO_3,
                "input_register,%d,DIO_3,DIO,1,2,5,status," % (STATUS_BASE + DIO_3),
                "holding_register,%d,DIO_1,DIO,1,1,1,output," % DIO_1,
                "discrete_input,%d,DIO_2,DIO,1,1,2,input,7" % (16 * DIO_2 + 7),
                "coil,%d,DIO_3,DIO,1,2,5,output,15" % (16 * DIO_3 + 15),
                "input_register,73,AXSA_1,AXSA,1,2,11,input,",
                "holding_register,16,ENC_1,ENC,1,1,17,output,"]:
        assert row in rows, row
    # Every address once per table.
    assert len({tuple(r.split(",")[:2]) for r in rows}) == len(rows)
    assert not any(",SIO_1," in r for r in rows)
    text = link.run([VEXA_MODBUS, "map"]).stdout
    assert "not mapped: SIO_1: serial unit" in text
    # A unit added at the top of the file, on a line and ID of its own, moves nobody.
    ini = os.path.join(link.folder, "Vexa.ini")
    body = open(ini, encoding="latin-1").read()
    added = "[DIO_9]\nKind=DIO\nBoard=1\nLine=2\nId=1\nModel=KVD16N\nType=101\n\n"
    with open(ini, "w", encoding="latin-1") as f:
        f.write(body.replace("[DIO_1]", added + "[DIO_1]", 1))
    after = csv_rows()
    assert [r for r in after if ",DIO_9," not in r] == rows
    assert any(r.startswith("input_register,63,DIO_9,") for r in after)
    # Units that cannot be mapped are named with the reason, and move nobody either.
    unmappable = [("[DIO_10]\nBoard=1\nLine=1\nId=2\n", "DIO_10: ID 2 already mapped by DIO_2"),
                  ("[DIO_11]\nBoard=1\nLine=3\nId=1\n", "DIO_11: board 1 line 3 not configured"),
                  ("[DIO_12]\nBoard=2\nLine=1\nId=1\n", "DIO_12: board 2 line 1 not configured"),
                  ("[DIO_13]\nBoard=1\nLine=2\nId=64\n", "DIO_13: ID 64 outside 1..63")]
    with open(ini, "a", encoding="latin-1") as f:
        f.write("\n" + "\n".join(section for section, _ in unmappable))
    assert [r for r in csv_rows() if ",DIO_9," not in r] == rows
    text = link.run([VEXA_MODBUS, "map"]).stdout
    for _, reason in unmappable:
        assert "not mapped: " + reason + "\n" in text, text


def test_mbpoll_and_pymodbus_read_what_the_simulator_set(link, gateways):
    link.hold()
    values = {"DIO_1": (DIO_1, 0x1234), "DIO_2": (DIO_2, 0x8001), "DIO_3": (DIO_3, 0x00F0)}
    for unit, (_, value) in values.items():
        link.sim_cmd("set", unit, "input", hex(value))
    g = gateways()
    link.wait_for(lambda: mbpoll(g.port, "3", DIO_1, 2) == [0x1234, 0x8001], "DIO_1..2 over mbpoll")
    assert mbpoll(g.port, "3", DIO_3) == [0x00F0]
    assert mbpoll(g.port, "1", 16 * DIO_1, 16) == [(0x1234 >> k) & 1 for k in range(16)]
    out = pymodbus(g.port, """
        for a in (%d, %d, %d):
            print(c.read_input_registers(a, 1, slave=1).registers[0])
        print(c.read_input_registers(%d, 2, slave=1).registers)
        print(c.read_discrete_inputs(%d, 8, slave=1).bits)
    """ % (DIO_1, DIO_2, DIO_3, STATUS_BASE + DIO_1, 16 * DIO_3))
    lines = out.splitlines()
    assert [int(v) for v in lines[:3]] == [0x1234, 0x8001, 0x00F0]
    assert lines[3] == "[0, 0]"  # the status words: both units answer
    assert lines[4] == str([bool((0xF0 >> k) & 1) for k in range(8)])
    assert g.stop(signal.SIGINT).endswith("refused 0 (exceptions 0, connections closed 0)")


def test_writes_are_refused_read_only_and_reach_only_the_allowed_unit(link, gateways):
    link.hold()
    before = device_word(link, "DIO_2", 2)["output"]
    ro = gateways()
    # Read-only: every write function gets exception 01 and nothing changes.
    out = pymodbus(ro.port, """
        print(c.write_register(%d, 0x55, slave=1).exception_code)
        print(c.write_coil(%d, True, slave=1).exception_code)
        print(c.write_registers(%d, [1, 2], slave=1).exception_code)
    """ % (DIO_1, 16 * DIO_1, DIO_1))
    assert out.splitlines() == ["1", "1", "1"]
    assert device_word(link, "DIO_1", 1)["output"] == 0
    assert ro.stop().endswith("refused 3 (exceptions 3, connections closed 0)")

    rw = gateways("--allow-write", "DIO_1")
    code, text = mbpoll(rw.port, "4", DIO_1, 1, 0x0101)
    assert code == 0, text
    assert device_word(link, "DIO_1", 1)["output"] == 0x0101
    out = pymodbus(rw.port, """
        print(c.write_coil(%d, True, slave=1).isError())
        print(c.write_coils(%d, [False, True], slave=1).isError())
        print(c.read_holding_registers(%d, 1, slave=1).registers[0])
        print(c.write_register(%d, 0x55, slave=1).exception_code)
        print(c.write_registers(%d, [7, 7], slave=1).exception_code)
        print(c.write_coil(%d, True, slave=1).exception_code)
    """ % (16 * DIO_1 + 15, 16 * DIO_1, DIO_1, DIO_2, DIO_1, 16 * DIO_2))
    # Bits 15 and 1 set, bit 0 cleared: 0x8102.
    assert out.splitlines() == ["False", "False", str(0x8102), "2", "2", "2"]
    assert device_word(link, "DIO_1", 1)["output"] == 0x8102
    assert device_word(link, "DIO_2", 2)["output"] == before
    assert rw.stop().endswith("writes 3, refused 3 (exceptions 3, connections closed 0)")


def mbap(pdu, unit=1, length=None, protocol=0):
    return struct.pack(">HHHB", 7, protocol, len(pdu) + 1 if length is None else length, unit) + pdu


# Raw requests and what each gets: an exception code, or the connection closed.
MALFORMED = [
    ("unknown function", mbap(b"\x41"), 0x01),
    ("read quantity 0", mbap(struct.pack(">BHH", 4, DIO_1, 0)), 0x03),
    ("read quantity 126", mbap(struct.pack(">BHH", 3, DIO_1, 126)), 0x03),
    ("read coils 2001", mbap(struct.pack(">BHH", 1, 16, 2001)), 0x03),
    ("address out of the map", mbap(struct.pack(">BHH", 4, 900, 1)), 0x02),
    ("range across a gap", mbap(struct.pack(">BHH", 4, DIO_2, 2)), 0x02),
    ("address 65535", mbap(struct.pack(">BHH", 3, 65535, 1)), 0x02),
    ("read/write multiple", mbap(struct.pack(">BHHHHBH", 0x17, 1, 1, 1, 1, 2, 0)), 0x01),
    ("length field too long", mbap(struct.pack(">BHH", 4, DIO_1, 1), length=200), None),
    ("length field too short", mbap(struct.pack(">BHH", 4, DIO_1, 1), length=2), None),
    ("protocol not 0", mbap(struct.pack(">BHH", 4, DIO_1, 1), protocol=5), None),
    ("half a frame, then nothing", mbap(struct.pack(">BHH", 4, DIO_1, 1))[:9], None),
]


def exchange(port, frame):
    """Sends a frame; the exception code of the reply, or None when the gateway closed."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(frame)
        reply = b""
        while len(reply) < 9:
            chunk = s.recv(260)
            if not chunk:
                return None
            reply += chunk
        function, code = reply[7], reply[8]
        assert function & 0x80, reply
        return code


def test_malformed_frames_get_an_exception_or_a_closed_connection_and_others_are_served(link, gateways):
    link.hold()
    link.sim_cmd("set", "DIO_1", "input", "0x4321")
    g = gateways()
    link.wait_for(lambda: mbpoll(g.port, "3", DIO_1) == [0x4321], "DIO_1 over mbpoll")
    # A client that stays connected and is served between the bad ones.
    with socket.create_connection(("127.0.0.1", g.port), timeout=10) as good:
        for name, frame, expected in MALFORMED:
            assert exchange(g.port, frame) == expected, name
            good.sendall(mbap(struct.pack(">BHH", 4, DIO_1, 1)))
            assert good.recv(260)[-2:] == b"\x43\x21", name
    assert g.p.poll() is None
    exceptions = sum(1 for _, _, e in MALFORMED if e is not None)
    closed = len(MALFORMED) - exceptions
    assert g.stop().endswith("refused %d (exceptions %d, connections closed %d)" % (len(MALFORMED), exceptions, closed))


def test_a_client_trickling_a_frame_holds_only_itself(link, gateways):
    link.hold()
    g = gateways()
    # A frame of 259 bytes sent a byte at a time, each within the byte time-out, until the other
    # client has had its answer; then the rest at once.
    frame = mbap(struct.pack(">BHHB", 16, DIO_1, 123, 246) + bytes(246))
    served = threading.Event()
    reply = []

    def trickle():
        with socket.create_connection(("127.0.0.1", g.port), timeout=30) as s:
            sent = 0
            while sent < len(frame) - 1 and not served.is_set():
                s.sendall(frame[sent:sent + 1])
                sent += 1
                time.sleep(0.05)
            s.sendall(frame[sent:])
            reply.append(s.recv(260))
    t = threading.Thread(target=trickle)
    t.start()
    try:
        with socket.create_connection(("127.0.0.1", g.port), timeout=10) as good:
            time.sleep(0.3)  # the trickle is under way
            good.sendall(mbap(struct.pack(">BHH", 4, STATUS_BASE + DIO_1, 1)))
            assert len(good.recv(260)) == 11
    finally:
        served.set()
        t.join(timeout=30)
    # The trickled frame was whole: a write to a read-only gateway, exception 01.
    assert reply and reply[0][7:9] == b"\x90\x01", reply


def test_extra_clients_and_idle_ones_are_closed(link, gateways):
    g = gateways("--max-clients", "1", "--idle-timeout", "1")
    with socket.create_connection(("127.0.0.1", g.port), timeout=10) as first:
        with socket.create_connection(("127.0.0.1", g.port), timeout=10) as second:
            assert second.recv(16) == b""  # over the maximum: closed at once
        assert first.recv(16) == b""  # idle past its time-out: closed
    assert g.stop().endswith("connections closed 2)")


def test_read_only_gateway_does_not_keep_the_lines_started(link, gateways):
    g = gateways()
    read = mbap(struct.pack(">BHH", 4, DIO_1, 1))
    # No application: the lines are not started, and a read says so (exception 0B, the gateway's
    # target does not answer) instead of giving the zeros the line's memory holds.
    assert exchange(g.port, read) == 0x0B
    holder = link.hold()
    assert mbpoll(g.port, "3", STATUS_BASE + DIO_1) == [0]
    # The application ends: the lines stop although the gateway still has libVexa loaded.
    holder.terminate()
    holder.wait(timeout=30)
    link.wait_for(lambda: "NOT STARTED" in link.ctl("status").stdout, "the lines to stop")
    assert exchange(g.port, read) == 0x0B
    assert g.p.poll() is None
    assert g.stop().endswith("refused 2 (exceptions 2, connections closed 0)")


def test_a_32_bit_encoder_count_reads_whole_across_two_registers(link, gateways):
    link.hold()
    # ENC_1 (ENCA) channel 1: IDs 16 (command/status), 17 (count bits 16..31), 18 (bits 0..15);
    # after a read-counter command its data words show the counter. Its decoded count lies at
    # 2048 + 2 * slot(16).
    count = 2048 + 2 * 15
    cases = [(0x12345, [], [0x0001, 0x2345]), (-2, ["--word-order", "low-first"], [0xFFFE, 0xFFFF]),
             (0x7FFF0000, ["--word-order", "high-first"], [0x7FFF, 0x0000])]
    for value, options, registers in cases:
        link.sim_cmd("set", "ENC_1", "counter1", str(value))
        r = link.ctl("enc", "1", "cmd", "1", "1", "0")
        assert r.returncode == 0, r.stdout + r.stderr
        g = gateways(*options)
        out = pymodbus(g.port, """
            print(c.read_input_registers(16, 2, slave=1).registers)
            print(c.read_input_registers(%d, 2, slave=1).registers)
        """ % count)
        raw, decoded = out.splitlines()
        assert raw == str([(value >> 16) & 0xFFFF, value & 0xFFFF]), (value, raw)
        assert decoded == str(registers), (value, options, decoded)
        g.stop()


def test_usage_errors_are_named_and_exit_2(link):
    cases = [(["--allow-write", "ADA_1"], "ADA_1 is not a mapped DIO unit"),
             (["--allow-write", "DIO_99"], "no unit DIO_99"),
             (["--allow-write", "SIO_1"], "SIO_1 is not a mapped DIO unit"),
             (["--listen", "localhost"], "ADDR:PORT expected"),
             (["--listen", "127.0.0.1:65536"], "ADDR:PORT expected"),
             (["--max-clients", "0"], "number out of range"),
             (["--idle-timeout", "x"], "number out of range"),
             (["--word-order", "middle"], "high-first or low-first"),
             (["frobnicate"], "unknown command"),
             (["map", "--allow-write", "DIO_1"], "--allow-write is for serve")]
    for args, message in cases:
        r = link.run([VEXA_MODBUS, *args])
        assert r.returncode == 2 and message in r.stderr, (args, r.stderr)
        assert "listening" not in r.stdout
