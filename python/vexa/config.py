"""UnitConfig, the 272-byte unit configuration record that the OpenEx calls take."""
import ctypes
from typing import Sequence

MAX_IDS = 63


class UnitConfig(ctypes.Structure):
    """kind (replaced by the kind of the OpenEx called), unit (1..1024), model (0x100 * variant +
    kind; other values: the kind's default), board and line (1-based), ids (link IDs in channel
    order; the list ends at the first value <= 0).

        cfg = vexa.UnitConfig.make(unit=0, board=1, line=1, ids=[2])
        with vexa.Dio(700, cfg) as d:   # VX_DIO_OpenEx: DIO unit 700 on ID 2 of line 1
            print(d.in_data())
    """

    _fields_ = [("kind", ctypes.c_int32), ("unit", ctypes.c_int32), ("model", ctypes.c_int32),
                ("board", ctypes.c_int32), ("line", ctypes.c_int32), ("ids", ctypes.c_int32 * MAX_IDS)]

    @classmethod
    def make(cls, unit: int, board: int, line: int, ids: Sequence[int], model: int = 0) -> "UnitConfig":
        """A record for unit on board/line with the given IDs (at most 63)."""
        if len(ids) > MAX_IDS:
            raise ValueError("at most %d IDs" % MAX_IDS)
        c = cls(kind=0, unit=unit, model=model, board=board, line=line)
        for i, id_ in enumerate(ids):
            c.ids[i] = id_
        return c


assert ctypes.sizeof(UnitConfig) == 272
