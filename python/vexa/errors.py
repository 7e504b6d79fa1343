"""Result codes of libVexa as exceptions: every export returns 0 or a code, and a code other
than 0 is raised as the VexaError subclass of that code."""
from typing import Dict, Type


class VexaError(Exception):
    """A libVexa call returned a result code other than 0.

    code: the number; name: its VX_ERR_* name ("" for a board library's code that libVexa passes
    through without a name of its own); call: the export that returned it."""

    code: int = -1
    name: str = ""

    def __init__(self, call: str, code: int) -> None:
        self.call = call
        self.code = code
        self.name = NAMES.get(code, "")
        label = self.name if self.name else "result"
        super().__init__("%s: %s (%d)" % (call, label, code))


class AlreadyOpenError(VexaError):
    """1: Open/OpenEx of a unit already open in this process."""


class NotOpenError(VexaError):
    """2: the unit is not open."""


class ArgumentRangeError(VexaError):
    """3: an argument out of range (board, line, channel, bit, check number, JNo)."""


class NotReadyError(VexaError):
    """4: Open: library not ready; board calls: board not opened."""


class ThreadCreateError(VexaError):
    """5: SIO Open: a receive thread could not be created."""


class CreateError(VexaError):
    """6: Open: the unit's named semaphores (or the unit object) could not be created."""


class MapError(VexaError):
    """7: AXSA Open: the pair-code mapping could not be created."""


class NoUnitError(VexaError):
    """9: unit number outside 1..1024, or its configuration is invalid."""


class NotLcx20Error(VexaError):
    """13: VX_GetErrorCount on a board that is not a second-generation board."""


class UnitReportedError(VexaError):
    """16: SIO: the unit reported a send or receive error."""


class UnitTimeoutError(VexaError):
    """17: a unit did not answer within its time-out."""


class PairCodeError(VexaError):
    """32: AXSA: wrong pair code; SIO: frame not acknowledged."""


class DataMismatchError(VexaError):
    """33: AXSA GetStatus: status matches, data does not."""


class StatusMismatchError(VexaError):
    """34: AXSA GetStatus: data matches, status does not."""


class FifoError(VexaError):
    """48: SIO Open: a receive FIFO could not be created."""


class NotLoadedError(VexaError):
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
        raise _CLASSES.get(code, VexaError)(call, code)
