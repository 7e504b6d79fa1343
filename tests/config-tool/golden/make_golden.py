#!/usr/bin/env python3
"""Writes the expected files of one saved configuration, built by hand from the file layout
(not from the tool's output): one board of kind 6 (VX20Mst, two lines), both lines full
duplex, 3 Mbit/s, long frame 1, 20 slaves each, retry count 0, no units."""
import struct

def section(name, keys):
    return "[%s]\r\n" % name + "".join("%s=%s\r\n" % kv for kv in keys) + "\r\n"

ini = section("VEXA", [("ConfigTool", "1"), ("Board", "1")])
board = [("Kind", "VX20Mst"), ("Code", "6"), ("LineMax", "2")]
for l in (1, 2):
    board += [("ID_Add_%d" % l, "2"), ("StlMax_%d" % l, "20"),
              ("Baudrate_%d" % l, "3"), ("LongFrame_%d" % l, "1")]
ini += section("BOARD_1", board)
for l in (1, 2):
    for s in range(63):
        ini += section("CTR_1_%d_%d" % (l, s),
                       [("MstFlg", "3")] + [("Unit_%d" % i, "") for i in range(4)])
open("kind6_Vexa.ini", "wb").write(ini.encode("ascii"))

lib = section("BOARD_0", [("FullHalf_0", "1"), ("Baudrate_0", "3"), ("LongFrame_0", "1"),
                          ("FullHalf_1", "1"), ("Baudrate_1", "3"), ("LongFrame_1", "1")])
open("kind6_VX20Mst.ini", "wb").write(lib.encode("ascii"))

def line_block(stlmax, speed, lf, duplex, retry):
    b = struct.pack("<HBBHH", stlmax, speed, lf, duplex, retry) + bytes(8)
    b += bytes(2 * 63) + bytes(2)
    assert len(b) == 144
    return b

dat = struct.pack("<HH", 1, 1)
rec = struct.pack("<H", 0) + line_block(20, 1, 1, 1, 0) + line_block(20, 1, 1, 1, 0)
assert len(rec) == 290
dat += rec
assert len(dat) == 294
open("kind6_VexaConfig.dat", "wb").write(dat)
