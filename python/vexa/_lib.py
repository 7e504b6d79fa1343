"""Loading libVexa and the prototypes of its exports.

libVexa does its work at load: it reads Vexa.ini from the current directory, opens the boards
and, in the first process that loads it, starts the lines. So the package loads it only when the
first unit or board call is made (or load() is called), from the current directory of that
moment, and never at import."""
import ctypes
import logging
import operator
import os
import threading
from ctypes import POINTER, c_int, c_int32, c_uint8, c_uint16, c_uint32, c_void_p
from typing import Any, List, Optional

from .config import UnitConfig
from .errors import check

log = logging.getLogger("vexa")

_I, _U16, _U32, _I32 = c_int, c_uint16, c_uint32, c_int32
_PU16, _PU32, _PI, _PI32 = POINTER(c_uint16), POINTER(c_uint32), POINTER(c_int), POINTER(c_int32)
_PCFG = POINTER(UnitConfig)

# Every export of vexa.h: name -> argument types (all return a uint32 result code).
PROTOTYPES = {
    "VX_BeginPeriod": [], "VX_EndPeriod": [], "VX_CheckBoard": [_I],
    "VX_CheckStatusLED": [_I, _I, _PU16], "VX_ClearStatusLED": [_I, _I],
    "VX_GetErrorCount": [_I, _I, _U16, _PU16], "VX_InData": [_I, _I, _I, _I, _PU16],
    "VX_OutData": [_I, _I, _I, _I, _U16], "VX_BoardInfo": [_I, c_void_p],
    "VX_DIO_Open": [_I], "VX_DIO_OpenEx": [_PCFG], "VX_DIO_Close": [_I], "VX_DIO_InData": [_I, _PU16],
    "VX_DIO_InDataBit": [_I, _I, _PI], "VX_DIO_OutData": [_I, _I], "VX_DIO_OutDataBit": [_I, _I, _I],
    "VX_DIO_InOData": [_I, _PU16], "VX_DIO_InODataBit": [_I, _I, _PI], "VX_DIO_GetCondition": [_I, _PU32],
    "VX_ADA_Open": [_I], "VX_ADA_OpenEx": [_PCFG], "VX_ADA_Close": [_I], "VX_ADA_InValue": [_I, _I, _PI],
    "VX_ADA_InValueFull": [_I, _I, _PU16], "VX_ADA_OutValue": [_I, _I, _I], "VX_ADA_OutValueFull": [_I, _I, _I],
    "VX_ADA_InOValue": [_I, _I, _PI], "VX_ADA_InOValueFull": [_I, _I, _PU16],
    "VX_ADA_SetFilter": [_I, _I, _I, _I, _I], "VX_ADA_GetFilter": [_I, _I, _PI, _PI, _PI],
    "VX_ADA_GetInRange": [_I, _I, _PI], "VX_ADA_GetOutRange": [_I, _I, _PI], "VX_ADA_GetVersion": [_I, _PI],
    "VX_ADA_PutCmd": [_I, _I, _I, _I, _PU16], "VX_ADA_GetCondition": [_I, _PU32],
    "VX_ADAC_Open": [_I], "VX_ADAC_OpenEx": [_PCFG], "VX_ADAC_Close": [_I], "VX_ADAC_InValue": [_I, _I, _PI],
    "VX_ADAC_OutValue": [_I, _I, _I], "VX_ADAC_SetFilter": [_I, _I, _I], "VX_ADAC_GetCondition": [_I, _PU32],
    "VX_ENC_Open": [_I], "VX_ENC_OpenEx": [_PCFG], "VX_ENC_Close": [_I],
    "VX_ENC_PutCmd": [_I, _I, _I, _I, _PU16, _PI], "VX_ENC_GetCondition": [_I, _PU32],
    "VX_AXSA_Open": [_I], "VX_AXSA_OpenEx": [_PCFG], "VX_AXSA_Close": [_I],
    "VX_AXSA_PutCmd": [_I, _I, _U16, _U16, _U16], "VX_AXSA_Answer": [_I, _I, _PU16, _PU16],
    "VX_AXSA_AnsWith": [_I, _I, _PU16, _PI32, _PU16], "VX_AXSA_GetStatus": [_I, _I, _PU16, _PI32],
    "VX_AXSA_GetCondition": [_I, _PU32], "VX_AXSA_PutCmdEx": [_I, _I, _I32, _U16, _I32, _PU16, _PI32],
    "VX_AXSA_PutForm": [_I, _I, _I32, _U16, _U16], "VX_AXSA_PutFormEx": [_I, _I, _I32, _U16, _I32, _PU16, _PI32],
    "VX_SIO_Open": [_I], "VX_SIO_OpenEx": [_PCFG], "VX_SIO_Close": [_I],
    "VX_SIO_Config": [_I, _I, _I32, _I32, _I32, _I32, _I32, _I32],
    "VX_SIO_PutData": [_I, _I, POINTER(c_uint8), _I32, _PI32, _I32],
    "VX_SIO_GetData": [_I, _I, POINTER(c_uint8), _I32, _PI32, _I32], "VX_SIO_ClearError": [_I, _I],
    "VX_SIO_CheckBuffer": [_I, _I, _PI32], "VX_SIO_ClearBuffer": [_I, _I], "VX_SIO_GetCondition": [_I, _PU32],
}

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None
_path = ""


# The integer parameter types, with the values each can carry: ctypes would cut a larger value
# silently to its low bits, so such a value is refused before the call.
_RANGES = {t: (-(1 << (8 * ctypes.sizeof(t) - 1)), (1 << (8 * ctypes.sizeof(t) - 1)) - 1) if t(-1).value < 0
           else (0, (1 << (8 * ctypes.sizeof(t))) - 1) for t in (_I, _U16, _U32, _I32)}


def _candidates() -> List[str]:
    explicit = os.environ.get("VEXA_LIBRARY")
    if explicit:
        return [explicit]
    found = []
    try:
        from . import _install  # written by cmake --install: where the installed libVexa lies
        found.append(os.path.normpath(os.path.join(os.path.dirname(__file__), _install.LIBRARY_DIR, "libVexa.so")))
    except ImportError:
        pass
    return found + ["libVexa.so.3", "libVexa.so"]


def load(path: Optional[str] = None) -> ctypes.CDLL:
    """Loads libVexa (once per process) and returns it. path: the library file; by default
    $VEXA_LIBRARY, else the libVexa that cmake --install put beside this package, else the
    loader's search. Loading runs libVexa's start-up in the current directory (see the module
    text): the first process to load it starts the lines."""
    global _library, _path
    with _lock:
        if _library is not None:
            return _library
        errors = []
        for candidate in [path] if path else _candidates():
            try:
                lib = ctypes.CDLL(candidate)
            except OSError as e:
                errors.append(str(e))
                continue
            for name, args in PROTOTYPES.items():
                fn = getattr(lib, name)
                fn.argtypes = args
                fn.restype = c_uint32
            _library, _path = lib, candidate
            log.info("libVexa loaded from %s in %s", candidate, os.getcwd())
            return lib
        log.error("cannot load libVexa: %s", "; ".join(errors))
        raise OSError("cannot load libVexa: " + "; ".join(errors))


def call(name: str, *args: Any) -> None:
    """Calls the export name (loading libVexa first) and raises the VexaError of a result code
    other than 0. An integer argument of the wrong type raises TypeError, one outside its C
    type's range ValueError, both before the call."""
    fn = getattr(load(), name)
    for i, (arg, kind) in enumerate(zip(args, PROTOTYPES[name]), 1):
        bounds = _RANGES.get(kind)
        if bounds is None:
            continue
        try:
            value = operator.index(arg)
        except TypeError:
            raise TypeError("%s: argument %d must be an integer, not %s" % (name, i, type(arg).__name__)) from None
        if not bounds[0] <= value <= bounds[1]:
            raise ValueError("%s: argument %d is %d, outside %d..%d" % (name, i, value, bounds[0], bounds[1]))
    check(name, fn(*args))


def library_path() -> str:
    """The file libVexa was loaded from ("" before load)."""
    return _path
