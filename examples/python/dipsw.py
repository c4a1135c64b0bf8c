#!/usr/bin/env python3
"""Shows the DIP switches on the seven-segment display: 1 for a switch set on, 0 for off.

A board holds one module at a time, so the PC drives two: the switches on LPT1, the display on LPT2.
Usage: dipsw.py [seconds]           (runs until stopped when no time is given)
"""
import sys
import time

import vantix5

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 0
end = time.monotonic() + seconds
with vantix5.open() as board:
    board.mode(vantix5.MODE_ALL_C_INPUT)  # LPT1: the switches on port C bits 4-7
    board.use_lpt(2)
    board.mode(vantix5.MODE_ALL_OUTPUTS)  # LPT2: segments on port A, the position on port B
    while seconds <= 0 or time.monotonic() < end:
        board.use_lpt(1)
        switches = board.read("C") >> 4  # switch 1 is bit 4
        board.use_lpt(2)
        codes = [vantix5.segment_code((switches >> k) & 1) for k in range(4)]
        vantix5.segment_scan(board, codes)  # the digits are lit only while they are scanned
