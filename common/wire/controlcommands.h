#pragma once
// The commands of the board's text control protocol, one table for the board's parser and its
// `help` answer and for vantix-boardctl --help. A module is named as ModuleForName takes it
// (modulekind.h): "led", "led-demo", "LED bank", "Keypad 3 x 4", "stepper", ..., in any case.

#include <array>
#include <cstddef>
#include <string_view>

namespace boardlink {

// Rows `monitor` gives at most: the answer stays well inside a client's output buffer.
inline constexpr std::size_t kMonitorMost = 1000;

struct ControlCommand {
    std::string_view name;
    std::string_view arguments;
    std::string_view meaning;
};

inline constexpr std::array<ControlCommand, 15> kControlCommands{{
    {"dip", "<1..4> on|off", "DIP switch 1..4"},
    {"dcin", "<1..4> on|off", "DC input 1..4 (a voltage present)"},
    {"key", "<0..9|A|B> down|up", "keypad key held or let go (press/release also work)"},
    {"knob", "<0|1> <volts 0..5>", "CH0 or CH1 of the ADC"},
    {"module", "auto|<name>", "plug a module by hand, or follow the connecting programs again"},
    {"plug", "<name>", "plug a module for the program connected now, still following the programs"},
    {"reset", "", "power cycle: PPI to inputs, modules at power-on, warnings cleared"},
    {"state", "", "every module's state, one line each"},
    {"warnings", "", "the warnings kept, <seconds> <text> each"},
    {"clear-warnings", "", "empty the warnings"},
    {"record", "</full/path.vcd>|stop", "record everything the board receives as a VCD waveform"},
    {"monitor", "[N]", "the last N operations on the bus (20 unless given, at most 1000), one a line"},
    {"at", "[<program>] <ms>|record <N>",
     "the state as it was right after an operation, by its program's time or its number"},
    {"open", "lpt2", "add the board on LPT2 (0x278) to this board process"},
    {"help", "", "the commands"},
}};

}  // namespace boardlink
