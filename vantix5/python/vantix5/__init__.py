"""The VANTIX-5 trainer board from Python.

    import vantix5
    with vantix5.open(module="led") as board:     # the virtual board; its window opens if none runs
        board.mode(vantix5.MODE_ALL_OUTPUTS)
        board.write(vantix5.Port.A, 0x08)          # LED 3 on

Every bus operation is one cycle on the printer port and never fails: a write where no board
answers is lost. Only opening a board (and an argument out of its range) raises: ValueError for
an argument, vantix5.Error for a board that cannot be opened. A port or a step mode is a member of
Port or StepMode, or its text as before ("A", "half").
"""
import enum as _enum
from typing import Optional as _Optional, Union as _Union

from . import _vantix5
from ._vantix5 import (MODE_ALL_C_INPUT, MODE_ALL_OUTPUTS, MODE_UPPER_C_INPUT, Board, Error, __version__,
                       adc_read, adc_volts, keypad_scan, lcd_character, lcd_command, lcd_init, lcd_text,
                       leds, segment_code, segment_scan, stepper_run, stepper_sequence)

__all__ = [
    "Board", "Error", "Port", "StepMode", "MODE_ALL_OUTPUTS", "MODE_UPPER_C_INPUT", "MODE_ALL_C_INPUT",
    "open", "leds", "segment_code", "segment_scan", "lcd_init", "lcd_text", "lcd_command", "lcd_character",
    "keypad_scan", "adc_read", "adc_volts", "stepper_sequence", "stepper_run",
]


class Port(str, _enum.Enum):
    """The 8255's three ports; each is also its text, so "A" still does where Port.A does."""

    A = "A"
    B = "B"
    C = "C"

    def __str__(self) -> str:
        return str.__str__(self)


class StepMode(str, _enum.Enum):
    """The stepping motor's sequences: one coil at a time, half steps, two coils at a time."""

    WAVE = "wave"
    HALF = "half"
    FULL = "full"

    def __str__(self) -> str:
        return str.__str__(self)


def open(backend: _Optional[str] = None, trace: _Optional[str] = None, lpt: int = 1, delay: int = 1,
         name: _Optional[str] = None, lpt1_base: _Optional[_Union[int, str]] = None,
         lpt2_base: _Optional[_Union[int, str]] = None, run_without_board: bool = False,
         module: _Optional[str] = None, verbose: bool = False) -> Board:
    # A function of Python's own, so that its signature is there for inspect and the IDEs.
    return _vantix5.open(backend=backend, trace=trace, lpt=lpt, delay=delay, name=name, lpt1_base=lpt1_base,
                         lpt2_base=lpt2_base, run_without_board=run_without_board, module=module,
                         verbose=verbose)


# The pybind11 docstring starts with the signature, which inspect now gives.
open.__doc__ = _vantix5.open.__doc__.split("\n", 2)[-1].strip() if _vantix5.open.__doc__ else None
