"""Result codes of libVexa as exceptions: every export returns 0 or a code, and a code other
than 0 is raised as the VexaError subclass of that code. The subclasses also derive from the
built-in that fits, so code that knows nothing of vexa can catch them: ValueError for a bad
argument or a unit not open (as a closed file does), TimeoutError for a unit that did not answer,
OSError for what failed on the link or in the operating system."""
import logging
from typing import Any, Dict, Tuple, Type

log = logging.getLogger("vexa")


class VexaError(Exception):
    """A libVexa call returned a result code other than 0.

    code: the number; name: its VX_ERR_* name ("" for a board library's code that libVexa passes
    through without a name of its own); call: the export that returned it; data: what the call
    took before it failed and that nobody else will get (Sio.get_data: the bytes taken from the
    shared receive buffer), b"" otherwise; sent: how many bytes Sio.put_data had sent (the unit
    acknowledged them) before it failed, 0 otherwise.

        try:
            vexa.Dio(9).open()
        except vexa.VexaError as e:
            print(e.call, e.code, e.name)   # VX_DIO_Open 9 VX_ERR_NO_UNIT
    """

    code: int = -1
    name: str = ""
    data: bytes = b""
    sent: int = 0

    def __init__(self, call: str, code: int) -> None:
        self.call = call
        self.code = code
        self.name = NAMES.get(code, "")
        label = self.name if self.name else "result"
        super().__init__("%s: %s (%d)" % (call, label, code))

    def __reduce__(self) -> Tuple[Any, ...]:
        # Built from (call, code), not from the message, so it crosses processes (multiprocessing).
        return type(self), (self.call, self.code), self.__dict__


class AlreadyOpenError(VexaError):
    """1: Open/OpenEx of a unit already open in this process."""


class NotOpenError(VexaError, ValueError):
    """2: the unit is not open."""


class ArgumentRangeError(VexaError, ValueError):
    """3: an argument out of range (board, line, channel, bit, check number, JNo)."""


class NotReadyError(VexaError, OSError):
    """4: Open: library not ready; board calls: board not opened."""


class ThreadCreateError(VexaError, OSError):
    """5: SIO Open: a receive thread could not be created."""


class CreateError(VexaError, OSError):
    """6: Open: the unit's named semaphores (or the unit object) could not be created."""


class MapError(VexaError, OSError):
    """7: AXSA Open: the pair-code mapping could not be created."""


class NoUnitError(VexaError, ValueError):
    """9: unit number outside 1..1024, or its configuration is invalid."""


class NotLcx20Error(VexaError, ValueError):
    """13: VX_GetErrorCount on a board that is not a second-generation board."""


class UnitReportedError(VexaError, OSError):
    """16: SIO: the unit reported a send or receive error."""


class UnitTimeoutError(VexaError, TimeoutError):
    """17: a unit did not answer within its time-out."""


class PairCodeError(VexaError, OSError):
    """32: AXSA: wrong pair code; SIO: frame not acknowledged."""


class DataMismatchError(VexaError, OSError):
    """33: AXSA GetStatus: status matches, data does not."""


class StatusMismatchError(VexaError, OSError):
    """34: AXSA GetStatus: data matches, status does not."""


class FifoError(VexaError, OSError):
    """48: SIO Open: a receive FIFO could not be created."""


class NotLoadedError(VexaError, OSError):
    """256: board calls: the board's library is not loaded."""


NAMES: Dict[int, str] = {
    1: "VX_ERR_ALREADY_OPEN", 2: "VX_ERR_NOT_OPEN", 3: "VX_ERR_RANGE", 4: "VX_ERR_NOT_READY",
    5: "VX_ERR_THREAD", 6: "VX_ERR_CREATE", 7: "VX_ERR_MAP", 9: "VX_ERR_NO_UNIT", 13: "VX_ERR_NOT_LCX20",
    16: "VX_ERR_UNIT_ERROR", 17: "VX_ERR_TIMEOUT", 32: "VX_ERR_PAIR_CODE", 33: "VX_ERR_DATA_MISMATCH",
    34: "VX_ERR_STATUS_MISMATCH", 48: "VX_ERR_FIFO", 256: "VX_ERR_NOT_LOADED",
}

_CLASSES: Dict[int, Type[VexaError]] = {
    1: AlreadyOpenError, 2: NotOpenError, 3: ArgumentRangeError, 4: NotReadyError, 5: ThreadCreateError,
    6: CreateError, 7: MapError, 9: NoUnitError, 13: NotLcx20Error, 16: UnitReportedError,
    17: UnitTimeoutError, 32: PairCodeError, 33: DataMismatchError, 34: StatusMismatchError, 48: FifoError,
    256: NotLoadedError,
}


def check(call: str, code: int) -> None:
    """Raises the exception of a result code other than 0."""
    if code != 0:
        error = _CLASSES.get(code, VexaError)(call, code)
        log.warning("%s", error)
        raise error
