#include "board/model/modules/types.h"

#include <array>

#include "board/model/wiring.h"

namespace board {

namespace {

// In the order of ModuleKind.
const std::array<const ModuleType*, kModuleCount> kTypes = {
    &kLedType,       &kSsrSwitchesType, &kRelayType,       &kDacType,      &kSevenSegmentType,
    &kDotMatrixType, &kLcdType,         &kDipSwitchesType, &kDcInputsType, &kKeypadType,
    &kAdcType,       &kOnOffMotorType,  &kSpeedMotorType,  &kStepperType,  &kSpeakerType,
};

}  // namespace

const ModuleType& TypeOf(ModuleKind kind) {
    return *kTypes[static_cast<std::size_t>(kind)];
}

std::unique_ptr<Module> MakeModule(ModuleKind kind, WarningLog& log) {
    std::unique_ptr<Module> m = TypeOf(kind).make(log);
    m->reset();
    return m;
}

std::string WiringText(ModuleKind kind) {
    return TypeOf(kind).wiring();
}

}  // namespace board
