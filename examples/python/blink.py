#!/usr/bin/env python3
"""A running light: one LED after the other, left to right, a few rounds.

Usage: blink.py [rounds]            (the board: LED module)
"""
import sys

import vantix5

rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
with vantix5.open() as board:  # the virtual board; its window opens if none runs
    board.mode(vantix5.MODE_ALL_OUTPUTS)  # ports A, B and C all drive their modules
    for _ in range(rounds):
        for led in range(8):
            vantix5.leds(board, 1 << led)  # LED k is bit k of port A
            board.sleep(100)
