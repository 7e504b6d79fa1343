"""The Python package against vexa-sim run. libVexa loads once per process, so the whole module
shares one link: the sample configuration, with this test process as the application that
started the lines."""
import logging
import os
import pickle
import re
import shutil
import subprocess
import sys
import tempfile
import threading

import pytest

import conftest
import vexa


@pytest.fixture(scope="module")
def app():
    lk = conftest.make_link()
    old = os.getcwd()
    os.environ["VEXA_RUNTIME_DIR"] = lk.env["VEXA_RUNTIME_DIR"]
    os.chdir(lk.folder)
    try:
        vexa.load()
        yield lk
    finally:
        os.chdir(old)
        lk.close()
        shutil.rmtree(lk.folder, ignore_errors=True)


def sim_words(lk, unit, id_):
    out = lk.sim_cmd("get", unit)
    m = re.search(r"^\s+%d\s+([0-9A-F]{4})h\s+([0-9A-F]{4})h\s+([0-9A-F]{4})h" % id_, out, re.M)
    assert m, out
    return [int(m.group(i), 16) for i in (1, 2, 3)]  # status, output, input


def test_dio_opened_driven_and_closed(app):
    with vexa.Dio(1) as d:
        assert d.is_open
        d.out_data(0x101)
        assert d.in_o_data() == 0x101 and d.in_o_data_bit(8) == 1
        assert sim_words(app, "DIO_1", 1)[1] == 0x0101
        d.out_data_bit(15, 1)
        assert sim_words(app, "DIO_1", 1)[1] == 0x8101
        assert d.in_data() == 0x00A5 and d.in_data_bit(0) == 1 and d.in_data_bit(1) == 0
        assert d.get_condition() == 0
        # The names of the first release stay usable.
        assert d.in_() == d.in_data() and d.in_out() == d.in_o_data() and d.condition() == 0
    assert not d.is_open
    # Closed: the library says the unit is not open.
    with pytest.raises(vexa.NotOpenError):
        d.in_data()


def test_result_codes_are_raised_as_their_exception(app, caplog):
    cases = [
        (lambda: vexa.Dio(9).open(), vexa.NoUnitError, 9, "VX_ERR_NO_UNIT", "VX_DIO_Open"),
        (lambda: vexa.Dio(1025).open(), vexa.NoUnitError, 9, "VX_ERR_NO_UNIT", "VX_DIO_Open"),
        (lambda: vexa.Dio(2).in_data(), vexa.NotOpenError, 2, "VX_ERR_NOT_OPEN", "VX_DIO_InData"),
        (lambda: vexa.check_board(5), vexa.ArgumentRangeError, 3, "VX_ERR_RANGE", "VX_CheckBoard"),
        (lambda: vexa.in_data(1, 3, 128, 1), vexa.ArgumentRangeError, 3, "VX_ERR_RANGE", "VX_InData"),
        (lambda: vexa.get_error_count(1, 1, 2, ), vexa.ArgumentRangeError, 3, "VX_ERR_RANGE", "VX_GetErrorCount"),
    ]
    for call, cls, code, name, export in cases:
        caplog.clear()
        with caplog.at_level(logging.WARNING, logger="vexa"), pytest.raises(cls) as e:
            call()
        assert isinstance(e.value, vexa.VexaError) and isinstance(e.value, ValueError)
        assert (e.value.code, e.value.name, e.value.call) == (code, name, export)
        assert str(e.value) == "%s: %s (%d)" % (export, name, code)
        assert [(r.name, r.levelname, r.getMessage()) for r in caplog.records] == [("vexa", "WARNING", str(e.value))]
    # A unit opened twice in one process: the second open is refused, the first stays usable.
    with vexa.Dio(2) as d:
        with pytest.raises(vexa.AlreadyOpenError) as e:
            vexa.Dio(2).open()
        assert e.value.code == 1
        assert d.in_data() == 0x5A00
    with vexa.Enc(1) as enc:
        with pytest.raises(vexa.ArgumentRangeError):
            enc.put_cmd(3, 1, 0)


def test_exceptions_are_the_builtins_of_their_kind():
    # Every named code: the class the package raises derives from the built-in that fits, keeps
    # call, code and name, and survives pickling (an exception a worker process hands back).
    builtin = {1: None, 2: ValueError, 3: ValueError, 9: ValueError, 13: ValueError, 17: TimeoutError}
    for code, name in vexa.errors.NAMES.items():
        with pytest.raises(vexa.VexaError) as e:
            vexa.errors.check("VX_X_Call", code)
        expected = builtin.get(code, OSError)
        assert expected is None or isinstance(e.value, expected), (code, type(e.value).__mro__)
        copy = pickle.loads(pickle.dumps(e.value))
        assert type(copy) is type(e.value)
        assert (copy.call, copy.code, copy.name, str(copy)) == ("VX_X_Call", code, name, str(e.value))
    assert isinstance(vexa.UnitTimeoutError("VX_SIO_GetData", 17), OSError)
    assert not isinstance(vexa.AlreadyOpenError("VX_DIO_Open", 1), (ValueError, OSError))


def test_wrong_argument_types_and_ranges_are_refused_before_the_call(app):
    cases = [
        (lambda: vexa.Dio("1"), TypeError, "unit must be an integer, not str"),
        (lambda: vexa.Dio(1, config=[2]), TypeError, "config must be a vexa.UnitConfig, not list"),
        (lambda: vexa.in_data(1, 1, 128, 1.0), TypeError, "VX_InData: argument 4 must be an integer, not float"),
        (lambda: vexa.check_board(None), TypeError, "VX_CheckBoard: argument 1 must be an integer, not NoneType"),
        # ctypes would pass only the low bits: 2**32 + 1 as board 1.
        (lambda: vexa.check_board(2 ** 32 + 1), ValueError, "VX_CheckBoard: argument 1 is 4294967297, outside "
                                                            "-2147483648..2147483647"),
        (lambda: vexa.get_error_count(1, 1, 0x10000), ValueError, "VX_GetErrorCount: argument 3 is 65536, outside "
                                                                  "0..65535"),
    ]
    for call, cls, message in cases:
        with pytest.raises(cls) as e:
            call()
        assert str(e.value) == message
        assert not isinstance(e.value, vexa.VexaError)
    with vexa.Dio(1) as d:
        d.out_data(0x42)
        with pytest.raises(TypeError):
            d.out_data("0x101")
        assert d.in_o_data() == 0x42


def test_version_is_the_project_version():
    pyproject = os.path.join(os.path.dirname(vexa.__file__), "..", "pyproject.toml")
    with open(pyproject) as f:
        version = re.search(r'^version = "(.*)"$', f.read(), re.M).group(1)
    assert vexa.__version__ == version and re.fullmatch(r"\d+\.\d+\.\d+", version)


def test_double_close(app):
    d = vexa.Dio(3).open()
    d.close()
    d.close()  # the object knows it closed the unit: nothing is called
    assert not d.is_open
    # The library itself answers a second Close with 2.
    with pytest.raises(vexa.NotOpenError):
        vexa.errors.check("VX_DIO_Close", vexa.load().VX_DIO_Close(3))


def test_open_ex_takes_a_unit_config(app):
    config = vexa.UnitConfig.make(unit=0, board=1, line=1, ids=[2])
    with vexa.Dio(700, config) as d:  # DIO unit 700 has no section: the record places it on ID 2
        assert d.in_data() == 0x5A00
    assert config.kind == 0 and config.unit == 700
    bad = vexa.UnitConfig.make(unit=0, board=1, line=1, ids=[64])
    with pytest.raises(vexa.NoUnitError):
        vexa.Dio(701, bad).open()


def test_board_calls(app):
    vexa.check_board(1)
    assert vexa.in_data(1, 1, vexa.AREA_INPUT, 1) == 0x00A5
    vexa.out_data(1, 2, vexa.AREA_OUTPUT, 5, 0x4242)
    assert sim_words(app, "DIO_3", 5)[1] == 0x4242
    assert vexa.in_data(1, 2, vexa.AREA_OUTPUT, 5) == 0x4242
    assert vexa.check_status_led(1, 1) >= 0
    vexa.clear_status_led(1, 1)
    assert vexa.get_error_count(1, 1, 0) == 0
    assert len(vexa.board_info(1)) == vexa.board.BOARD_INFO_SIZE
    vexa.begin_period()
    vexa.end_period()


def test_encoder_driven(app):
    with vexa.Enc(1) as e:
        assert e.put_cmd(1, 1, 0) == (0x0081, 123456789)
        assert e.get_condition() == 0


def test_axis_commands_in_one_process_continue_the_pair_codes(app):
    with vexa.Axsa(1) as a:
        for target in (2000, -3000, 2000):
            assert a.put_cmd_ex(1, ord("A"), 0, target)[1] == target
            assert a.put_cmd_ex(1, ord("!"), 1, 0)[1] == target
        with pytest.raises(vexa.ArgumentRangeError):
            a.put_cmd_ex(3, ord("A"), 0, 0)
        assert a.get_condition() & 0x8000 == 0


def test_analog_units_driven(app):
    # ADA_1 (IDs 10, 11): inputs 0x400, 0x7FF; input range 1 (every channel), output range 2 (channel 2).
    with vexa.Ada(1) as a:
        assert (a.in_value(1), a.in_value(2)) == (0x400, 0x7FF)
        assert a.in_value_full(2) & 0x0FFF == 0x7FF
        a.out_value(2, 5000)  # clamped to 4095
        assert a.in_o_value(2) == 4095
        a.out_value_full(1, 0x0123)
        assert a.in_o_value_full(1) == 0x0123
        assert sim_words(app, "ADA_1", 10)[1] == 0x0123 and sim_words(app, "ADA_1", 11)[1] == 4095
        assert a.get_version() == 0xE123
        assert a.get_in_range(1) == 0x100 and a.get_out_range(2) == 0x200  # the range field as the unit replies it
        a.set_filter(2, 0x40, 0x10, 5)  # fields as the unit holds them: filter 0xE0, max/min 0x10, samples 0x0F
        assert a.get_filter(2) == (0x40, 0x10, 5)
        assert a.get_condition() == 0
        with pytest.raises(vexa.ArgumentRangeError):
            a.in_value(3)
    # ADAC_1 (ID 12) loops output 1 back to inputs 1 and 3, output 2 to inputs 2 and 4.
    with vexa.Adac(1) as c:
        c.out_value(1, 300)
        c.out_value(2, 4000)
        assert [c.in_value(ch) for ch in (1, 2, 3, 4)] == [300, 4000, 300, 4000]
        c.set_filter(1, 1)
        assert c.in_value(1) == 300
        with pytest.raises(vexa.ArgumentRangeError):
            c.out_value(3, 1)


def test_installed_package_is_where_its_interpreter_looks_and_finds_the_installed_library(app, tmp_path):
    # Installed as `cmake --install` would into the configured prefix (under DESTDIR), then
    # imported by the interpreter configure chose for it (the system python3, never a shim).
    build, python, site, prefix = (os.environ.get(k) for k in ("VEXA_BUILD_DIR", "VEXA_PACKAGE_PYTHON",
                                                               "VEXA_PACKAGE_SITE", "VEXA_INSTALL_PREFIX"))
    assert build and python and site and prefix, "ctest sets VEXA_BUILD_DIR, VEXA_PACKAGE_* and VEXA_INSTALL_PREFIX"
    destdir = tmp_path / "dest"
    r = subprocess.run(["cmake", "--install", build], env=dict(os.environ, DESTDIR=str(destdir)),
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    installed = str(destdir) + site
    assert [str(p) for p in destdir.rglob("vexa/__init__.py")] == [os.path.join(installed, "vexa", "__init__.py")]
    # Where the interpreter looks by itself (-I: no PYTHONPATH, no user site): when it looks under
    # the prefix at all, the package is in one of those folders.
    r = subprocess.run([python, "-I", "-c", "import sys; print('\\n'.join(sys.path))"], capture_output=True, text=True)
    under_prefix = [p for p in r.stdout.splitlines() if p.startswith(prefix.rstrip("/") + "/")]
    assert not under_prefix or site in under_prefix, (site, under_prefix)
    # A fresh interpreter with nothing but the install: no VEXA_LIBRARY, no source tree, no
    # LD_LIBRARY_PATH. It runs in the link's folder while this process holds the lines.
    env = {k: v for k, v in os.environ.items() if k not in ("VEXA_LIBRARY", "PYTHONPATH", "LD_LIBRARY_PATH")}
    code = ("import vexa\nwith vexa.Dio(1) as d:\n    print(hex(d.in_data()))\n"
            "print(vexa.library_path(), vexa.__version__, vexa.__file__)\n")
    r = subprocess.run([python, "-I", "-c", "import sys; sys.path.insert(0, %r); exec(%r)" % (installed, code)],
                       cwd=app.folder, env=env, capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr
    value, path, version, module = r.stdout.split()
    assert value == "0xa5" and version == vexa.__version__
    assert os.path.realpath(path).startswith(os.path.realpath(str(destdir) + prefix))
    assert module.startswith(installed)


def test_serial_unit_driven(app):
    # SIO_1 (line 2, IDs 20..27, two channels): the simulator loops the bytes sent back as received bytes.
    with vexa.Sio(1) as s:
        s.configure(1, 9600, 8, 0, 1, 1024, 1024)
        assert s.put_data(1, b"round trip", 2000) == 10
        got = b""
        for _ in range(10):  # each read waits up to 2 s for what is there
            got += s.get_data(1, 10 - len(got), 2000)
            if len(got) == 10:
                break
        assert got == b"round trip"
        assert s.check_buffer(1) == 0
        assert s.put_data(1, b"xy", 2000) == 2
        app.wait_for(lambda: s.check_buffer(1) == 2, "two bytes received")
        s.clear_buffer(1)
        assert s.check_buffer(1) == 0
        s.clear_error(1)
        assert s.get_condition() == 0
        with pytest.raises(vexa.ArgumentRangeError):
            s.put_data(3, b"x")


def test_serial_bytes_sent_before_a_failure_are_counted_by_the_exception(app):
    # A send error half way through a block: the exception says how many bytes the unit had
    # acknowledged, and those, in order, are what the loopback delivered.
    block = bytes(range(256)) * 4
    failed = []
    with vexa.Sio(1) as s:
        s.configure(1, 9600, 8, 0, 1, 4096, 4096)
        s.clear_buffer(1)

        def send():
            try:
                s.put_data(1, block, 20000)
            except vexa.VexaError as e:
                failed.append(e)

        sender = threading.Thread(target=send)
        sender.start()
        try:
            app.wait_for(lambda: s.check_buffer(1) >= 60, "some bytes received")
            app.sim_cmd("set", "SIO_1", "senderror1", "on")
            sender.join(30)
        finally:
            app.sim_cmd("set", "SIO_1", "senderror1", "off")
        assert not sender.is_alive()
        assert len(failed) == 1 and isinstance(failed[0], vexa.UnitReportedError), failed
        sent = failed[0].sent
        assert 60 <= sent < len(block)
        app.wait_for(lambda: s.check_buffer(1) >= sent, "the acknowledged bytes received")
        assert s.get_data(1, sent, 2000) == block[:sent]
        assert s.check_buffer(1) == 0, "no byte beyond the acknowledged ones"
        s.clear_error(1)


def test_serial_bytes_taken_before_a_failure_come_with_the_exception(app):
    # GetData takes what is there when it times out; those bytes are gone from the receive buffer
    # every process shares, so the exception carries them.
    with vexa.Sio(1) as s:
        s.configure(1, 9600, 8, 0, 1, 1024, 1024)
        s.clear_buffer(1)
        assert s.put_data(1, b"abc", 2000) == 3
        app.wait_for(lambda: s.check_buffer(1) == 3, "three bytes received")
        with pytest.raises(vexa.UnitTimeoutError) as timed_out:
            s.get_data(1, 10, 200)
        assert timed_out.value.data == b"abc"
        assert pickle.loads(pickle.dumps(timed_out.value)).data == b"abc"
        assert s.check_buffer(1) == 0
        # A call refused before it took anything carries no bytes.
        with pytest.raises(vexa.ArgumentRangeError) as refused:
            s.get_data(3, 10, 200)
        assert refused.value.data == b""
