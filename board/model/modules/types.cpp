/*
 * Builds, on first use, a table of every module type indexed by its ModuleKind, then answers
 * lookups through it. TypeOf reads the table, and MakeModule and WiringText both go through TypeOf
 * to reach the factory and wiring functions each module's file defines. MakeModule also calls
 * reset on the new module before returning it.
 */
#include "board/model/modules/types.h"

#include <array>

#include "board/model/wiring.h"

namespace board {

const ModuleType& TypeOf(ModuleKind kind) {
    // Each type says its kind: the table is in ModuleKind's order whatever the order here.
    static const std::array<const ModuleType*, kModuleCount> kByKind = [] {
        std::array<const ModuleType*, kModuleCount> byKind{};
        for (const ModuleType* type :
             {&kLedType, &kSsrSwitchesType, &kRelayType, &kDacType, &kSevenSegmentType, &kDotMatrixType,
              &kLcdType, &kDipSwitchesType, &kDcInputsType, &kKeypadType, &kAdcType, &kOnOffMotorType,
              &kSpeedMotorType, &kStepperType, &kSpeakerType})
            byKind[static_cast<std::size_t>(type->kind)] = type;
        return byKind;
    }();
    return *kByKind[static_cast<std::size_t>(kind)];
}

std::unique_ptr<Module> MakeModule(ModuleKind kind, WarningLog& log) {
    std::unique_ptr<Module> m = TypeOf(kind).make(log);
    // Every module made here has had reset called once before it is returned.
    m->reset();
    return m;
}

std::string WiringText(ModuleKind kind) {
    // Looks up the kind's type and calls its wiring function for a one-line description.
    return TypeOf(kind).wiring();
}

}  // namespace board
