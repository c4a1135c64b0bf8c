#pragma once
// The modules that can hang on the board's PPI, one at a time, and which program drives which.

#include <array>
#include <optional>
#include <string_view>

namespace board {

enum class ModuleKind {
    Led,
    SsrSwitches,
    Relay,
    Dac,
    SevenSegment,
    DotMatrix,
    Lcd,
    DipSwitches,
    DcInputs,
    Keypad,
    Adc,
    OnOffMotor,
    SpeedMotor,
    Stepper,
    Speaker,
};

inline constexpr int kModuleCount = 15;

// A short name for the module selector: "LED bank", "LCD 16 x 2", ...
std::string_view ModuleName(ModuleKind kind);
// The module a program drives, by the program's name ("led-demo", "lcd-demo", ...); a leading
// directory is ignored.
std::optional<ModuleKind> ModuleForProgram(std::string_view program);
// The module's name in the control protocol: its program's name without "-demo" ("led", "lcd", ...).
std::string_view ControlName(ModuleKind kind);
// The module people mean by a name: its control name, its program's name, its name in the
// selector, or a common word for it ("keypad", "stepper", "7-segment", "LED"), in any case.
std::optional<ModuleKind> ModuleForName(std::string_view name);
// Every module, in selector order.
const std::array<ModuleKind, kModuleCount>& AllModules();

}  // namespace board
