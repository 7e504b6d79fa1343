"""Python binding of libVexa, the unit-access library of the Vexa remote-I/O link (ctypes, no
compiler needed).

    import vexa
    with vexa.Dio(1) as d:
        d.out_data(0x101)
        print(hex(d.in_data()))

libVexa is loaded at the first call, from the current directory of that moment (it reads
Vexa.ini there; the first process to load it starts the lines). Result codes other than 0 are
raised as VexaError subclasses carrying the code's number and VX_ERR_* name. The logger "vexa"
tells what the package does: loading libVexa, opening and closing units (INFO), every result
code it raises (WARNING)."""
import logging

from ._lib import library_path, load
from .board import (AREA_INPUT, AREA_OUTPUT, AREA_STATUS, begin_period, board_info, check_board, check_status_led,
                    clear_status_led, end_period, get_error_count, in_data, out_data)
from .config import UnitConfig
from .errors import (AlreadyOpenError, ArgumentRangeError, CreateError, DataMismatchError, FifoError, MapError,
                     NoUnitError, NotLcx20Error, NotLoadedError, NotOpenError, NotReadyError, PairCodeError,
                     StatusMismatchError, ThreadCreateError, UnitReportedError, UnitTimeoutError, VexaError)
from .units import Ada, Adac, Axsa, Dio, Enc, Sio, Unit

# The project's version; configure checks it against the CMake project and pyproject.toml.
__version__ = "3.5.0"

# Silent unless the application configures logging.
logging.getLogger("vexa").addHandler(logging.NullHandler())

__all__ = [
    "__version__", "load", "library_path", "UnitConfig", "Unit", "Dio", "Ada", "Adac", "Enc", "Axsa", "Sio",
    "AREA_STATUS", "AREA_OUTPUT", "AREA_INPUT", "begin_period", "end_period", "check_board", "check_status_led",
    "clear_status_led", "get_error_count", "in_data", "out_data", "board_info",
    "VexaError", "AlreadyOpenError", "NotOpenError", "ArgumentRangeError", "NotReadyError", "ThreadCreateError",
    "CreateError", "MapError", "NoUnitError", "NotLcx20Error", "UnitReportedError", "UnitTimeoutError",
    "PairCodeError", "DataMismatchError", "StatusMismatchError", "FifoError", "NotLoadedError",
]
