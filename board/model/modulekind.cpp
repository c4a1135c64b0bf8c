#include "board/model/modulekind.h"

#include <algorithm>

namespace board {

namespace {

struct Entry {
    ModuleKind kind;
    std::string_view name;
    std::string_view program;
};

constexpr Entry kModules[kModuleCount] = {
    {ModuleKind::Led, "LED bank", "led-demo"},
    {ModuleKind::SsrSwitches, "AC switches (SSR)", "ssrac-demo"},
    {ModuleKind::Relay, "Relay", "relay-demo"},
    {ModuleKind::Dac, "DAC", "dac-demo"},
    {ModuleKind::SevenSegment, "7-segment, 4 digits", "segment-demo"},
    {ModuleKind::DotMatrix, "Dot matrix 7 x 16", "dotled-demo"},
    {ModuleKind::Lcd, "LCD 16 x 2", "lcd-demo"},
    {ModuleKind::DipSwitches, "DIP switches", "dipsw-demo"},
    {ModuleKind::DcInputs, "DC inputs", "dcin-demo"},
    {ModuleKind::Keypad, "Keypad 3 x 4", "scankey-demo"},
    {ModuleKind::Adc, "ADC0832", "adc0832-demo"},
    {ModuleKind::OnOffMotor, "DC motor, on/off", "onoff-demo"},
    {ModuleKind::SpeedMotor, "DC motor, speed", "motorctl-demo"},
    {ModuleKind::Stepper, "Stepping motor", "stepping-demo"},
    {ModuleKind::Speaker, "Speaker", "speaker-demo"},
};

constexpr std::string_view kProgramSuffix = "-demo";
static_assert(std::all_of(std::begin(kModules), std::end(kModules),
                          [](const Entry& e) { return e.program.ends_with(kProgramSuffix); }),
              "a module's control name is its program's name without the suffix");

}  // namespace

std::string_view ModuleName(ModuleKind kind) {
    return kModules[static_cast<int>(kind)].name;
}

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

std::optional<ModuleKind> ModuleForControlName(std::string_view name) {
    for (const Entry& e : kModules)
        if (ControlName(e.kind) == name) return e.kind;
    return std::nullopt;
}

const std::array<ModuleKind, kModuleCount>& AllModules() {
    static const std::array<ModuleKind, kModuleCount> all = [] {
        std::array<ModuleKind, kModuleCount> kinds{};
        for (int i = 0; i < kModuleCount; ++i) kinds[i] = kModules[i].kind;
        return kinds;
    }();
    return all;
}

}  // namespace board
