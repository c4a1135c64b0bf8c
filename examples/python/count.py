#!/usr/bin/env python3
"""Counts in binary on the LEDs, from 0 up to a number (255 unless given).

Usage: count.py [last]              (the board: LED module)
"""
import sys

import vantix5

last = int(sys.argv[1]) if len(sys.argv) > 1 else 255
if not 0 <= last <= 255:
    sys.exit("count to 0 .. 255")
with vantix5.open() as board:
    board.mode(vantix5.MODE_ALL_OUTPUTS)
    for n in range(last + 1):
        vantix5.leds(board, n)  # bit k of n lights LED k
        board.sleep(100)
