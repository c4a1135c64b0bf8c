#!/usr/bin/env python3
"""Prints the voltages at the ADC0832's two inputs (the knobs of the board window), twice a second.

Usage: adc.py [readings]            (runs until stopped when no number is given)
"""
import itertools
import sys

import vantix5

readings = int(sys.argv[1]) if len(sys.argv) > 1 else 0
with vantix5.open() as board:
    board.mode(vantix5.MODE_UPPER_C_INPUT)  # port C: DI, CLK and CS out (bits 0-3), DO in (bit 4)
    for n in itertools.count(1):
        ch0 = vantix5.adc_read(board, 0)
        ch1 = vantix5.adc_read(board, 1)
        print(f"CH0 {ch0:3d} = {vantix5.adc_volts(ch0):.2f} V   "
              f"CH1 {ch1:3d} = {vantix5.adc_volts(ch1):.2f} V", flush=True)
        if n == readings:
            break
        board.sleep(500)
