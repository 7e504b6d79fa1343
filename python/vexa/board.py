"""The board-level calls of libVexa (boards and lines 1-based; areas 0 status, 64 output, 128
input)."""
import ctypes
from ctypes import byref, c_uint16

from . import _lib

AREA_STATUS, AREA_OUTPUT, AREA_INPUT = 0, 64, 128
BOARD_INFO_SIZE = 64  # at least the largest board-information record (40 bytes)


def begin_period() -> None:
    """VX_BeginPeriod: raise the timer resolution."""
    _lib.call("VX_BeginPeriod")


def end_period() -> None:
    """VX_EndPeriod."""
    _lib.call("VX_EndPeriod")


def check_board(board: int) -> None:
    """Raises unless the board's library is loaded and the board opened (VX_CheckBoard)."""
    _lib.call("VX_CheckBoard", board)


def check_status_led(board: int, line: int) -> int:
    """The line's status LED word (VX_CheckStatusLED)."""
    v = c_uint16()
    _lib.call("VX_CheckStatusLED", board, line, byref(v))
    return v.value


def clear_status_led(board: int, line: int) -> None:
    """VX_ClearStatusLED."""
    _lib.call("VX_ClearStatusLED", board, line)


def get_error_count(board: int, line: int, chk_no: int) -> int:
    """An error counter of a line (chk_no 0 or 1), reset after reading (VX_GetErrorCount)."""
    v = c_uint16()
    _lib.call("VX_GetErrorCount", board, line, chk_no, byref(v))
    return v.value


def in_data(board: int, line: int, area: int, id_: int) -> int:
    """One word of the line (VX_InData)."""
    v = c_uint16()
    _lib.call("VX_InData", board, line, area, id_, byref(v))
    return v.value


def out_data(board: int, line: int, area: int, id_: int, data: int) -> None:
    """Writes one word of the line (VX_OutData)."""
    _lib.call("VX_OutData", board, line, area, id_, data)


def board_info(board: int) -> bytes:
    """The board's information record as the board library gives it (VX_BoardInfo)."""
    buf = ctypes.create_string_buffer(BOARD_INFO_SIZE)
    _lib.call("VX_BoardInfo", board, buf)
    return buf.raw
