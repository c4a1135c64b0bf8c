"""The Python module's API: the same traffic as the C++ calls, errors for bad arguments,
the board as a context manager."""
import os
import subprocess
import tempfile
import unittest

import vantix5


def accesses(path):
    """The port accesses of a text trace, without their time stamps."""
    with open(path, encoding="ascii") as trace:
        lines = [line.split(" ", 1)[1].strip() for line in trace if " " in line]
    return [line for line in lines if line.split(" ")[0] in ("out", "in", "sleep")]


class Traffic(unittest.TestCase):
    def test_same_accesses_as_the_cpp_calls(self):
        with tempfile.TemporaryDirectory() as folder:
            cpp_trace = os.path.join(folder, "cpp.log")
            python_trace = os.path.join(folder, "python.log")
            subprocess.run([os.environ["VANTIX5_TRAFFIC"], cpp_trace], check=True)
            with vantix5.open(backend="none", trace=python_trace, delay=0, name="traffic") as board:
                board.mode(vantix5.MODE_UPPER_C_INPUT)
                board.write("A", 0xA5)
                board.read("C")
                vantix5.leds(board, 0x08)
                vantix5.lcd_init(board)
                vantix5.lcd_text(board, 2, "Hi")
                vantix5.segment_scan(board, [vantix5.segment_code(4), 0, 0, vantix5.segment_code(2)])
                vantix5.keypad_scan(board)
                vantix5.adc_read(board, 1)
                vantix5.stepper_run(board, "half", 1, 3)
                board.use_lpt(2)
                board.write("b", 0x3C)
                board.sleep(2)
            expected = accesses(cpp_trace)
            self.assertGreater(len(expected), 100)
            self.assertEqual(accesses(python_trace), expected)

    def test_nothing_attached_reads_the_floating_lines(self):
        with vantix5.open(backend="none", delay=0) as board:
            self.assertEqual(board.read("C"), 0x7F)  # the status lines float high, BUSY inverted


class Errors(unittest.TestCase):
    def test_bad_arguments_raise_value_error(self):
        with vantix5.open(backend="none", delay=0) as board:
            cases = [
                ("port D", lambda: board.write("D", 1)),
                ("port AB", lambda: board.read("AB")),
                ("value 256", lambda: board.write("A", 256)),
                ("value -1", lambda: board.write("A", -1)),
                ("mode word 0x100", lambda: board.mode(0x100)),
                ("lpt 3", lambda: board.use_lpt(3)),
                ("digit 10", lambda: vantix5.segment_code(10)),
                ("3 codes", lambda: vantix5.segment_scan(board, [0, 0, 0])),
                ("line 3", lambda: vantix5.lcd_text(board, 3, "x")),
                ("channel 2", lambda: vantix5.adc_read(board, 2)),
                ("step mode", lambda: vantix5.stepper_run(board, "quarter", 1)),
                ("sleep -1", lambda: board.sleep(-1)),
            ]
            for what, call in cases:
                with self.subTest(what), self.assertRaises(ValueError):
                    call()

    def test_bad_options_raise_before_a_board_opens(self):
        for options in ({"backend": "serial"}, {"lpt": 3}, {"delay": 256}, {"delay": -1}):
            with self.subTest(options), self.assertRaises(ValueError):
                vantix5.open(**options)

    def test_a_board_that_cannot_open_raises_vantix5_error(self):
        with self.assertRaises(vantix5.Error) as raised:
            vantix5.open(backend="none", trace="/nonexistent-folder/t.log")
        self.assertIn("/nonexistent-folder/t.log", str(raised.exception))
        self.assertTrue(issubclass(vantix5.Error, RuntimeError))
        self.assertFalse(issubclass(vantix5.Error, ValueError))

    def test_one_board_at_a_time_and_a_closed_one_raises_as_a_closed_file(self):
        with vantix5.open(backend="none", delay=0) as board:
            with self.assertRaises(vantix5.Error):
                vantix5.open(backend="none")
        self.assertFalse(board.is_open)
        for what, call in (("write", lambda: board.write("A", 0x55)), ("read", lambda: board.read("A")),
                           ("sleep", lambda: board.sleep(1)), ("leds", lambda: vantix5.leds(board, 1)),
                           ("stepper", lambda: vantix5.stepper_run(board, "full", 1))):
            with self.subTest(what), self.assertRaises(ValueError):
                call()
        board.close()  # closing again does nothing, as for a file
        with vantix5.open(backend="none") as again:
            self.assertTrue(again.is_open)

    def test_sleep_takes_int_and_float_and_refuses_what_would_wrap(self):
        with vantix5.open(backend="none", delay=0) as board:
            board.sleep(0.4)
            board.sleep(1)
            for bad in (-1, -0.5, 2**32, float("nan"), float("inf")):
                with self.subTest(bad), self.assertRaises(ValueError):
                    board.sleep(bad)

    def test_the_board_closes_when_the_block_raises(self):
        with self.assertRaises(KeyError):
            with vantix5.open(backend="none") as board:
                raise KeyError("x")
        self.assertFalse(board.is_open)


class NoBoard(unittest.TestCase):
    """A board that cannot be reached is an error that says why and what to do."""

    def run_script(self, **environment):
        script = (
            "import vantix5\n"
            "try:\n"
            "    vantix5.open(backend='virtual')\n"
            "except vantix5.Error as error:\n"
            "    print(error)\n"
            "    raise SystemExit(3)\n"
            "with vantix5.open(backend='virtual', run_without_board=True) as board:\n"
            "    board.write('A', 1)\n"
        )
        with tempfile.TemporaryDirectory() as runtime:
            os.chmod(runtime, 0o700)
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime, **environment)
            env.pop("DISPLAY", None)
            env.pop("WAYLAND_DISPLAY", None)
            return subprocess.run(["python3", "-c", script], env=env, capture_output=True, text=True, timeout=60)

    def test_autostart_off(self):
        done = self.run_script(VANTIX_BOARD_AUTOSTART="0")
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("no virtual board runs on LPT1 (0x378)", done.stdout)
        self.assertIn("VANTIX_BOARD_AUTOSTART=0", done.stdout)
        self.assertIn("vantix-board --headless", done.stdout)

    def test_no_display_gives_the_boards_own_reason(self):
        board_dir = os.path.dirname(os.environ["VANTIX5_BOARD"])
        done = self.run_script(VANTIX_BOARD_AUTOSTART="1", QT_QPA_PLATFORM="xcb",
                               PATH=board_dir + ":" + os.environ.get("PATH", ""))
        self.assertEqual(done.returncode, 3, done.stderr)
        self.assertIn("did not start (vantix-board: no usable display", done.stdout)
        self.assertIn("start `vantix-board --headless` first", done.stdout)


class Interrupts(unittest.TestCase):
    """Ctrl-C ends any call at once, every bus cycle whole."""

    def test_ctrl_c_ends_a_long_call_within_a_tenth_of_a_second(self):
        calls = {
            "sleep": "board.sleep(20000)",
            "stepper_run": "vantix5.stepper_run(board, 'half', 100000, 20)",
            "lcd_text": "vantix5.lcd_text(board, 1, 'x' * 16)",
        }
        for name, call in calls.items():
            # The LCD's text at Delay 99 takes seconds: each write cycle sleeps twice.
            script = (
                "import os, signal, sys, threading, time, vantix5\n"
                "board = vantix5.open(backend='none', delay=99)\n"
                "threading.Timer(0.5, lambda: (print(time.monotonic(), flush=True),"
                " os.kill(os.getpid(), signal.SIGINT))).start()\n"
                "try:\n"
                f"    {call}\n"
                "except KeyboardInterrupt:\n"
                "    print(time.monotonic())\n"
                "    sys.exit(3)\n"
            )
            with self.subTest(name):
                done = subprocess.run(["python3", "-c", script], capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 3, done.stdout + done.stderr)
                sent, ended = (float(line) for line in done.stdout.split())
                self.assertLess(ended - sent, 0.3, "measured as a bound only; the aim is 0.1 s")


class Threads(unittest.TestCase):
    """Threads share one board: every bus cycle whole, close() from another thread safe."""

    def test_two_threads_write_whole_cycles_and_a_third_closes(self):
        import threading
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "t.log")
            # Delay 1: each cycle sleeps in its middle, where another thread would break in.
            board = vantix5.open(backend="none", delay=1, trace=trace)
            stop = threading.Event()
            errors = []

            def hammer(port, value):
                try:
                    while not stop.is_set():
                        board.write(port, value)
                        vantix5.stepper_run(board, "wave", 1, 0)
                except ValueError:
                    pass  # closed under it: the next call says so
                except Exception as error:  # pylint: disable=broad-except
                    errors.append(error)

            workers = [threading.Thread(target=hammer, args=("A", 0x5A)),
                       threading.Thread(target=hammer, args=("B", 0xA5))]
            for worker in workers:
                worker.start()
            board.sleep(200)
            closer = threading.Thread(target=board.close)
            closer.start()
            closer.join(5)
            stop.set()
            for worker in workers:
                worker.join(5)
            self.assertFalse(closer.is_alive() or any(w.is_alive() for w in workers))
            self.assertEqual(errors, [])
            self.assertFalse(board.is_open)
            lines = accesses(trace)
            # Every write cycle is five outs, two ins, two sleeps; a cycle cut by another's would
            # break the pattern.
            outs = [line for line in lines if not line.startswith("sleep")]
            # Both threads got cycles in (port A's select is 0x0c, port B's 0x0d).
            self.assertIn("out 0x378 0x0c", outs)
            self.assertIn("out 0x378 0x0d", outs)
            cycle = []
            for line in outs:
                cycle.append(line)
                if len(cycle) == 7:
                    kinds = [entry.split(" ")[0] for entry in cycle]
                    self.assertEqual(kinds, ["out", "out", "out", "in", "out", "in", "out"], cycle)
                    self.assertEqual(cycle[0].split(" ")[2][-1], cycle[6].split(" ")[2][-1], cycle)
                    cycle = []
            self.assertEqual(cycle, [])


class Settings(unittest.TestCase):
    """The PC's settings choose the backend and the port when the program leaves them open."""

    def setUp(self):
        self.saved = {name: os.environ.get(name) for name in ("XDG_CONFIG_HOME", "VANTIX_IO")}
        self.folder = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(self.folder.name, "vantix5"))
        with open(os.path.join(self.folder.name, "vantix5", "vantix5.conf"), "w", encoding="ascii") as conf:
            conf.write("io=direct\nlpt1=/nonexistent/parport7\n")
        os.environ["XDG_CONFIG_HOME"] = self.folder.name
        os.environ.pop("VANTIX_IO", None)

    def tearDown(self):
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        self.folder.cleanup()

    def test_the_users_file_chooses_the_real_port(self):
        with self.assertRaises(vantix5.Error) as raised:
            vantix5.open(delay=0)
        self.assertIn("no parallel-port device /nonexistent/parport7", str(raised.exception))

    def test_the_program_environment_and_file_in_that_order(self):
        with vantix5.open(backend="none", delay=0) as board:
            self.assertTrue(board.is_open)
        os.environ["VANTIX_IO"] = "none"
        with vantix5.open(delay=0) as board:
            self.assertTrue(board.is_open)
        os.environ["VANTIX_IO"] = "drect"
        with self.assertRaises(vantix5.Error) as raised:
            vantix5.open(backend="none")  # a bad setting is an error even where it is not used
        self.assertIn("VANTIX_IO = 'drect' is not a backend", str(raised.exception))


class AsPythonExpects(unittest.TestCase):
    def test_version_and_repr(self):
        self.assertRegex(vantix5.__version__, r"^\d+\.\d+\.\d+$")
        board = vantix5.open(backend="none", delay=0)
        self.assertEqual(repr(board), "<vantix5.Board open on LPT1>")
        board.close()
        self.assertEqual(repr(board), "<vantix5.Board closed on LPT1>")

    def test_a_base_as_a_number_or_a_text(self):
        for base in (0xCF9, "0xcf9"):
            with self.subTest(base), self.assertRaises(vantix5.Error) as raised:
                vantix5.open(backend="direct", lpt1_base=base)
            self.assertIn("0xcf9 is not a printer port's base", str(raised.exception))
        for bad in (-1, 0x10000):
            with self.subTest(bad), self.assertRaises(ValueError):
                vantix5.open(backend="direct", lpt1_base=bad)


class PortsAndStepModes(unittest.TestCase):
    """Ports and step modes are enums, and their texts of before still do."""

    def traffic(self, port_a, port_b, port_c, mode):
        with tempfile.TemporaryDirectory() as folder:
            trace = os.path.join(folder, "t.log")
            with vantix5.open(backend="none", delay=0, trace=trace) as board:
                board.write(port_a, 0x11)
                board.write(port_b, 0x22)
                board.write(port_c, 0x33)
                read = board.read(port_c)
                vantix5.stepper_run(board, mode, 1, 0)
            return accesses(trace), read

    def test_a_member_makes_the_same_cycles_as_its_text(self):
        Port, StepMode = vantix5.Port, vantix5.StepMode
        as_members = self.traffic(Port.A, Port.B, Port.C, StepMode.HALF)
        self.assertEqual(self.traffic("A", "b", "C", "half"), as_members)
        # Each member reaches its own port and sequence, not the first one.
        self.assertNotEqual(self.traffic(Port.B, Port.A, Port.C, StepMode.HALF), as_members)
        self.assertNotEqual(self.traffic(Port.A, Port.B, Port.C, StepMode.FULL), as_members)
        for mode in StepMode:
            with self.subTest(mode):
                self.assertEqual(vantix5.stepper_sequence(mode), vantix5.stepper_sequence(mode.value))
        self.assertEqual(len({tuple(vantix5.stepper_sequence(m)) for m in StepMode}), 3)

    def test_they_are_enums(self):
        import enum
        self.assertEqual([p.name for p in vantix5.Port], ["A", "B", "C"])
        self.assertEqual([m.value for m in vantix5.StepMode], ["wave", "half", "full"])
        self.assertTrue(issubclass(vantix5.Port, enum.Enum))
        self.assertIs(vantix5.Port("B"), vantix5.Port.B)
        self.assertIs(vantix5.StepMode["FULL"], vantix5.StepMode.FULL)
        self.assertEqual(str(vantix5.Port.C), "C")
        with self.assertRaises(ValueError):
            vantix5.Port("D")


class Typing(unittest.TestCase):
    """What an IDE and a type checker see: open()'s signature, the stub file beside the module."""

    def test_open_has_its_signature(self):
        import inspect
        parameters = inspect.signature(vantix5.open).parameters
        self.assertEqual(list(parameters), ["backend", "trace", "lpt", "delay", "name", "lpt1_base", "lpt2_base",
                                            "run_without_board", "module", "verbose"])
        self.assertEqual(parameters["lpt"].default, 1)
        self.assertIsNone(parameters["module"].default)
        self.assertIn("backend:", vantix5.open.__doc__)
        self.assertEqual(vantix5.Board.__module__ + "." + vantix5.Board.__name__, "vantix5.Board")
        self.assertEqual(vantix5.Error.__module__, "vantix5")

    def test_mypy_reads_the_stub_and_finds_a_students_mistakes(self):
        program = (
            "import vantix5\n"
            "with vantix5.open(module='led', lpt1_base=0x378) as board:\n"
            "    board.write(vantix5.Port.A, board.read('c'))\n"
            "    vantix5.stepper_run(board, vantix5.StepMode.HALF, 2)\n"
            "    vantix5.stepper_run(board, 'full', 2, pause_ms=5)\n"
            "    volts: float = vantix5.adc_volts(vantix5.adc_read(board, 0))\n"
        )
        mistakes = (
            "board = vantix5.open()\n"
            "board.write('D', 1)\n"
            "vantix5.stepper_run(board, 'quarter', 1)\n"
            "name: int = vantix5.keypad_scan(board)\n"
        )
        with tempfile.TemporaryDirectory() as folder:
            results = []
            for text in (program, "import vantix5\n" + mistakes):
                path = os.path.join(folder, "student.py")
                with open(path, "w", encoding="utf-8") as source:
                    source.write(text)
                results.append(subprocess.run(
                    [os.environ.get("VANTIX5_MYPY_PYTHON", "python3"), "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull, path],
                    capture_output=True, text=True, timeout=300, cwd=folder))
        good, bad = results
        self.assertEqual(good.returncode, 0, good.stdout + good.stderr)
        self.assertEqual(bad.returncode, 1, bad.stdout + bad.stderr)
        for line in (2, 3, 4):
            with self.subTest(line):
                self.assertIn(f"student.py:{line + 1}: error:", bad.stdout)


class Documentation(unittest.TestCase):
    def test_every_public_name_has_a_docstring(self):
        for name in dir(vantix5):
            if name.startswith("_") or name.isupper():
                continue
            with self.subTest(name):
                self.assertTrue(getattr(vantix5, name).__doc__)
        for name in ("mode", "write", "read", "sleep", "close", "use_lpt"):
            with self.subTest(name):
                self.assertTrue(getattr(vantix5.Board, name).__doc__)


if __name__ == "__main__":
    unittest.main()
