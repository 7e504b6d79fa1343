"""One class per unit kind. A unit object opens its unit by number (from Vexa.ini) or from a
UnitConfig (OpenEx), is used as a context manager, and raises the VexaError of any result code
other than 0. Methods are named after the exports (VX_DIO_InData: Dio.in_data), except
Sio.configure for VX_SIO_Config, since config is the UnitConfig the unit opens with:

    with vexa.Dio(1) as d:
        d.out_data(0x101)
        inputs = d.in_data()

The names of the first release (Dio.in_, Dio.out, Ada.version, Unit.condition, ...) remain as
aliases of the same methods.
"""
import ctypes
import logging
import operator
from ctypes import byref, c_int, c_int32, c_uint16, c_uint32
from typing import Any, Optional, Tuple, TypeVar

from . import _lib
from .config import UnitConfig
from .errors import VexaError

log = logging.getLogger("vexa")
U = TypeVar("U", bound="Unit")


class Unit:
    """A unit of one kind (subclasses set KIND); unit numbers are 1..1024 per kind.

        d = vexa.Dio(1).open()      # or: with vexa.Dio(1) as d: ...
        print(d.get_condition())    # 0: healthy
        d.close()
    """

    KIND = ""

    def __init__(self, unit: int, config: Optional[UnitConfig] = None) -> None:
        """unit: the unit number; config: open with OpenEx from this record (its unit number is
        set to unit) instead of the unit's section of Vexa.ini."""
        try:
            self.unit = operator.index(unit)
        except TypeError:
            raise TypeError("unit must be an integer, not %s" % type(unit).__name__) from None
        if config is not None and not isinstance(config, UnitConfig):
            raise TypeError("config must be a vexa.UnitConfig, not %s" % type(config).__name__)
        self.config = config
        self.is_open = False

    def _call(self, verb: str, *args: Any) -> None:
        _lib.call("VX_%s_%s" % (self.KIND, verb), *args)

    def open(self: U) -> U:
        """Opens the unit (VX_<KIND>_Open, or OpenEx with the config given)."""
        if self.config is not None:
            self.config.unit = self.unit
            self._call("OpenEx", byref(self.config))
        else:
            self._call("Open", self.unit)
        self.is_open = True
        log.info("%s unit %d opened%s", self.KIND, self.unit, "" if self.config is None else " (OpenEx)")
        return self

    def close(self) -> None:
        """Closes the unit this object opened; a second close does nothing."""
        if self.is_open:
            self.is_open = False
            self._call("Close", self.unit)
            log.info("%s unit %d closed", self.KIND, self.unit)

    def get_condition(self) -> int:
        """The unit's condition word (VX_<KIND>_GetCondition); 0 is healthy, bit 15: no answer."""
        v = c_uint32()
        self._call("GetCondition", self.unit, byref(v))
        return v.value

    condition = get_condition

    def __enter__(self: U) -> U:
        if not self.is_open:
            self.open()
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return "%s(%d)%s" % (type(self).__name__, self.unit, "" if self.is_open else " closed")


class Dio(Unit):
    """Digital I/O: 16 inputs and 16 outputs; bits 0..15.

        with vexa.Dio(1) as d:
            d.out_data(0x0101)
            d.out_data_bit(15, 1)
            print(hex(d.in_data()), d.in_data_bit(0), hex(d.in_o_data()))
    """

    KIND = "DIO"

    def in_data(self) -> int:
        """The input word (VX_DIO_InData)."""
        v = c_uint16()
        self._call("InData", self.unit, byref(v))
        return v.value

    def in_data_bit(self, bit: int) -> int:
        """One input bit (VX_DIO_InDataBit)."""
        v = c_int()
        self._call("InDataBit", self.unit, bit, byref(v))
        return v.value

    def out_data(self, value: int) -> None:
        """Writes the output word (VX_DIO_OutData)."""
        self._call("OutData", self.unit, value)

    def out_data_bit(self, bit: int, value: int) -> None:
        """Writes one output bit (VX_DIO_OutDataBit)."""
        self._call("OutDataBit", self.unit, bit, value)

    def in_o_data(self) -> int:
        """The output word as written (VX_DIO_InOData)."""
        v = c_uint16()
        self._call("InOData", self.unit, byref(v))
        return v.value

    def in_o_data_bit(self, bit: int) -> int:
        """One output bit as written (VX_DIO_InODataBit)."""
        v = c_int()
        self._call("InODataBit", self.unit, bit, byref(v))
        return v.value

    in_, in_bit, out, out_bit, in_out, in_out_bit = in_data, in_data_bit, out_data, out_data_bit, in_o_data, in_o_data_bit


class Ada(Unit):
    """Analog unit: one ID per channel, channels 1-based.

        with vexa.Ada(1) as a:
            a.out_value(2, 4095)
            print(a.in_value(1), a.get_in_range(1), a.get_filter(2))
    """

    KIND = "ADA"

    def _int(self, verb: str, ch: int) -> int:
        v = c_int()
        self._call(verb, self.unit, ch, byref(v))
        return v.value

    def _word(self, verb: str, ch: int) -> int:
        v = c_uint16()
        self._call(verb, self.unit, ch, byref(v))
        return v.value

    def in_value(self, ch: int) -> int:
        """Input value of a channel (VX_ADA_InValue)."""
        return self._int("InValue", ch)

    def in_value_full(self, ch: int) -> int:
        """The channel's whole input word (VX_ADA_InValueFull)."""
        return self._word("InValueFull", ch)

    def out_value(self, ch: int, value: int) -> None:
        """Writes an output value (VX_ADA_OutValue)."""
        self._call("OutValue", self.unit, ch, value)

    def out_value_full(self, ch: int, data: int) -> None:
        """Writes the channel's whole output word (VX_ADA_OutValueFull)."""
        self._call("OutValueFull", self.unit, ch, data)

    def in_o_value(self, ch: int) -> int:
        """The output value as written (VX_ADA_InOValue)."""
        return self._int("InOValue", ch)

    def in_o_value_full(self, ch: int) -> int:
        """The output word as written (VX_ADA_InOValueFull)."""
        return self._word("InOValueFull", ch)

    def set_filter(self, ch: int, filter_: int, max_min: int, sample: int) -> None:
        """VX_ADA_SetFilter."""
        self._call("SetFilter", self.unit, ch, filter_, max_min, sample)

    def get_filter(self, ch: int) -> Tuple[int, int, int]:
        """(filter, maxMin, sample) of a channel (VX_ADA_GetFilter)."""
        f, m, s = c_int(), c_int(), c_int()
        self._call("GetFilter", self.unit, ch, byref(f), byref(m), byref(s))
        return f.value, m.value, s.value

    def get_in_range(self, ch: int) -> int:
        """VX_ADA_GetInRange."""
        return self._int("GetInRange", ch)

    def get_out_range(self, ch: int) -> int:
        """VX_ADA_GetOutRange."""
        return self._int("GetOutRange", ch)

    def get_version(self) -> int:
        """The unit's version (VX_ADA_GetVersion)."""
        v = c_int()
        self._call("GetVersion", self.unit, byref(v))
        return v.value

    def put_cmd(self, ch: int, cmd: int, para: int) -> int:
        """Runs a command on a channel; returns the reply word (VX_ADA_PutCmd)."""
        v = c_uint16()
        self._call("PutCmd", self.unit, ch, cmd, para, byref(v))
        return v.value

    in_out_value, in_out_value_full = in_o_value, in_o_value_full
    in_range, out_range, version = get_in_range, get_out_range, get_version


class Adac(Unit):
    """Multiplexed analog unit: inputs 1..4, outputs 1..2 on one ID.

        with vexa.Adac(1) as c:
            c.out_value(1, 300)
            print([c.in_value(ch) for ch in (1, 2, 3, 4)])
    """

    KIND = "ADAC"

    def in_value(self, ch: int) -> int:
        """VX_ADAC_InValue."""
        v = c_int()
        self._call("InValue", self.unit, ch, byref(v))
        return v.value

    def out_value(self, ch: int, value: int) -> None:
        """VX_ADAC_OutValue."""
        self._call("OutValue", self.unit, ch, value)

    def set_filter(self, ch: int, filter_: int) -> None:
        """VX_ADAC_SetFilter."""
        self._call("SetFilter", self.unit, ch, filter_)


class Enc(Unit):
    """Encoder unit: channels of 2 (ENC) or 3 (ENCA) IDs.

        with vexa.Enc(1) as e:
            status, count = e.put_cmd(1, 1, 0)
    """

    KIND = "ENC"

    def put_cmd(self, ch: int, cmd: int, para: int) -> Tuple[int, int]:
        """Runs a command on a channel; returns (status word, data) (VX_ENC_PutCmd)."""
        st, data = c_uint16(), c_int()
        self._call("PutCmd", self.unit, ch, cmd, para, byref(st), byref(data))
        return st.value, data.value


class Axsa(Unit):
    """Axis unit: JNos 1..n of three IDs each.

        with vexa.Axsa(1) as a:
            status, position = a.put_cmd_ex(1, ord("A"), 0, 2000)
    """

    KIND = "AXSA"

    def put_cmd(self, jno: int, cmd: int, para1: int, para2: int) -> None:
        """Sends a command without waiting for its reply (VX_AXSA_PutCmd)."""
        self._call("PutCmd", self.unit, jno, cmd, para1, para2)

    def answer(self, jno: int) -> Tuple[int, int]:
        """(status, comErr) of the reply (VX_AXSA_Answer)."""
        st, err = c_uint16(), c_uint16()
        self._call("Answer", self.unit, jno, byref(st), byref(err))
        return st.value, err.value

    def ans_with(self, jno: int) -> Tuple[int, int, int]:
        """(status, jdata, comErr) of the reply (VX_AXSA_AnsWith)."""
        st, data, err = c_uint16(), c_int32(), c_uint16()
        self._call("AnsWith", self.unit, jno, byref(st), byref(data), byref(err))
        return st.value, data.value, err.value

    def get_status(self, jno: int) -> Tuple[int, int]:
        """(status, jdata) (VX_AXSA_GetStatus)."""
        st, data = c_uint16(), c_int32()
        self._call("GetStatus", self.unit, jno, byref(st), byref(data))
        return st.value, data.value

    def put_cmd_ex(self, jno: int, cmd: int, func: int, para: int) -> Tuple[int, int]:
        """Sends a command and waits for its reply: (status, jdata) (VX_AXSA_PutCmdEx)."""
        st, data = c_uint16(), c_int32()
        self._call("PutCmdEx", self.unit, jno, cmd, func, para, byref(st), byref(data))
        return st.value, data.value

    def put_form(self, jno: int, cmd: int, func: int, para: int) -> None:
        """VX_AXSA_PutForm."""
        self._call("PutForm", self.unit, jno, cmd, func, para)

    def put_form_ex(self, jno: int, cmd: int, func: int, para: int) -> Tuple[int, int]:
        """(status, jdata) (VX_AXSA_PutFormEx)."""
        st, data = c_uint16(), c_int32()
        self._call("PutFormEx", self.unit, jno, cmd, func, para, byref(st), byref(data))
        return st.value, data.value


class Sio(Unit):
    """Serial unit: channels of four IDs; time-outs in milliseconds, 0 = no limit.

        with vexa.Sio(1) as s:
            s.configure(1, 9600, 8, 0, 1, 1024, 1024)
            s.put_data(1, b"ping", 2000)
            reply = s.get_data(1, 4, 2000)
    """

    KIND = "SIO"

    def configure(self, ch: int, baud: int, bits: int, parity: int, stop: int, rcv_buf: int, snd_buf: int) -> None:
        """VX_SIO_Config."""
        self._call("Config", self.unit, ch, baud, bits, parity, stop, rcv_buf, snd_buf)

    def put_data(self, ch: int, data: bytes, timeout: int = 1000) -> int:
        """Sends bytes; returns how many were sent (VX_SIO_PutData). Bytes the unit acknowledged
        before a failure (send error, time-out, Close) are on their way: the exception says how
        many as .sent, so the caller resends only the rest."""
        buf = (ctypes.c_uint8 * max(len(data), 1)).from_buffer_copy(data if data else b"\0")
        done = c_int32()
        try:
            self._call("PutData", self.unit, ch, buf, len(data), byref(done), timeout)
        except VexaError as e:
            e.sent = max(0, min(done.value, len(data)))
            raise
        return done.value

    def get_data(self, ch: int, length: int, timeout: int = 1000) -> bytes:
        """Receives up to length bytes (VX_SIO_GetData). The bytes are taken from the receive
        buffer all processes share, also by a call that fails (time-out, receive error, Close):
        its exception carries them as .data."""
        buf = (ctypes.c_uint8 * max(length, 1))()
        done = c_int32()

        def taken() -> bytes:
            return bytes(buf[: max(0, min(done.value, length))])

        try:
            self._call("GetData", self.unit, ch, buf, length, byref(done), timeout)
        except VexaError as e:
            e.data = taken()
            raise
        return taken()

    def clear_error(self, ch: int) -> None:
        """VX_SIO_ClearError."""
        self._call("ClearError", self.unit, ch)

    def check_buffer(self, ch: int) -> int:
        """Bytes waiting in the receive buffer (VX_SIO_CheckBuffer)."""
        v = c_int32()
        self._call("CheckBuffer", self.unit, ch, byref(v))
        return v.value

    def clear_buffer(self, ch: int) -> None:
        """VX_SIO_ClearBuffer."""
        self._call("ClearBuffer", self.unit, ch)
