/*
 * One table, kModules, holds each module's selector name, program name and aliases, and every
 * lookup reads it. Lookups by kind index the table with the enum's value. ModuleForProgram matches
 * a program name exactly once any directory is cut off. ModuleForName trims spaces and compares
 * without regard to case against the name, the program, the control name and the aliases. Control
 * names are program names with "-demo" cut, and a compile-time check makes every program end with
 * it.
 */
#include "board/model/modulekind.h"

#include <algorithm>
#include <cctype>

namespace board {

namespace {

// Aliases is a fixed array of three, and slots left unset stay empty, which ModuleForName skips.
struct Entry {
    ModuleKind kind;
    std::string_view name;
    std::string_view program;
    // Other words people use for it; the name, the program and its control name count too.
    std::array<std::string_view, 3> aliases;
};

// ModuleName and ControlName index this by static_cast<int>(kind), and AllModules copies it in
// order. The entries must therefore stay in ModuleKind order, one per kind, kModuleCount in all.
constexpr Entry kModules[kModuleCount] = {
    {ModuleKind::Led, "LED bank", "led-demo", {"leds", "led bank"}},
    {ModuleKind::SsrSwitches, "AC switches (SSR)", "ssrac-demo", {"ssr", "ac switches"}},
    {ModuleKind::Relay, "Relay", "relay-demo", {}},
    {ModuleKind::Dac, "DAC", "dac-demo", {}},
    {ModuleKind::SevenSegment,
     "7-segment, 4 digits",
     "segment-demo",
     {"7-segment", "seven-segment", "segments"}},
    {ModuleKind::DotMatrix, "Dot matrix 7 x 16", "dotled-demo", {"dot matrix", "dot-matrix", "dots"}},
    {ModuleKind::Lcd, "LCD 16 x 2", "lcd-demo", {}},
    {ModuleKind::DipSwitches, "DIP switches", "dipsw-demo", {"dip", "dip switches"}},
    {ModuleKind::DcInputs, "DC inputs", "dcin-demo", {"dc inputs", "dc-inputs"}},
    {ModuleKind::Keypad, "Keypad 3 x 4", "scankey-demo", {"keypad"}},
    {ModuleKind::Adc, "ADC0832", "adc0832-demo", {"adc"}},
    {ModuleKind::OnOffMotor, "DC motor, on/off", "onoff-demo", {"motor", "on/off motor"}},
    {ModuleKind::SpeedMotor, "DC motor, speed", "motorctl-demo", {"speed motor", "motor speed"}},
    {ModuleKind::Stepper, "Stepping motor", "stepping-demo", {"stepper", "stepping motor"}},
    {ModuleKind::Speaker, "Speaker", "speaker-demo", {}},
};

// Equal length first, then byte by byte through tolower. The cast to unsigned char keeps negative
// chars out of tolower, where they would be undefined.
bool SameWords(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

constexpr std::string_view kProgramSuffix = "-demo";
// ControlName removes the suffix's length without checking it, so a program without it would lose
// real characters: "led-demo" gives "led".
static_assert(std::all_of(std::begin(kModules), std::end(kModules),
                          [](const Entry& e) { return e.program.ends_with(kProgramSuffix); }),
              "a module's control name is its program's name without the suffix");

}  // namespace

std::string_view ModuleName(ModuleKind kind) {
    return kModules[static_cast<int>(kind)].name;
}

// Only the part after the last '/' counts, so "bin/led-demo" finds the LED bank. Unlike
// ModuleForName, case and spaces must match exactly.
std::optional<ModuleKind> ModuleForProgram(std::string_view program) {
    if (const auto slash = program.find_last_of('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    for (const Entry& e : kModules)
        if (e.program == program) return e.kind;
    return std::nullopt;
}

std::string_view ControlName(ModuleKind kind) {
    std::string_view name = kModules[static_cast<int>(kind)].program;
    name.remove_suffix(kProgramSuffix.size());
    return name;
}

// The first entry in table order that matches wins, so "motor" gives the on/off motor. A name of
// only spaces finds nothing.
std::optional<ModuleKind> ModuleForName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) return std::nullopt;
    for (const Entry& e : kModules) {
        if (SameWords(name, e.name) || SameWords(name, e.program) || SameWords(name, ControlName(e.kind)))
            return e.kind;
        for (std::string_view alias : e.aliases)
            if (!alias.empty() && SameWords(name, alias)) return e.kind;
    }
    return std::nullopt;
}

// The function-local static is built once, on the first call, from the table's kinds in order.
const std::array<ModuleKind, kModuleCount>& AllModules() {
    static const std::array<ModuleKind, kModuleCount> all = [] {
        std::array<ModuleKind, kModuleCount> kinds{};
        for (int i = 0; i < kModuleCount; ++i) kinds[i] = kModules[i].kind;
        return kinds;
    }();
    return all;
}

}  // namespace board
