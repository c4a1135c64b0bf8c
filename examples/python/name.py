#!/usr/bin/env python3
"""Writes a name on the LCD's first line, and a second line if one is given.

Usage: name.py [name] [second line]
"""
import sys

import vantix5

# Delay 0: the LCD routine waits as long as the controller needs, no longer.
with vantix5.open(delay=0) as board:
    board.mode(vantix5.MODE_ALL_OUTPUTS)  # the LCD on port A
    vantix5.lcd_init(board)
    vantix5.lcd_text(board, 1, sys.argv[1] if len(sys.argv) > 1 else "VANTIX-5")
    if len(sys.argv) > 2:
        vantix5.lcd_text(board, 2, sys.argv[2])
