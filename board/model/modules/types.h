#pragma once
// What the board, its window and its control protocol know of each kind of module, each from the
// module's own file (board/model/modules/<module>.cpp): how to build it, what hangs on which PPI
// line, and its lines of `state`. The module's class there also says what a bus operation meant
// on it and fills its part of the snapshot.

#include <memory>
#include <string>

#include "board/model/modulekind.h"
#include "board/model/modules.h"
#include "board/model/snapshot.h"
#include "board/model/warnings.h"

namespace board {

struct ModuleType {
    ModuleKind kind;
    // A module of this kind at power-on whose warnings go to log, which must outlive it.
    std::unique_ptr<Module> (*make)(WarningLog& log);
    // What hangs on which PPI line, in a line: "PA4: energised while 1".
    std::string (*wiring)();
    // Appends its lines of `state` from a snapshot; null for a module whose lines another prints
    // (the two DC motors share one).
    void (*state)(const Snapshot& s, std::string& out);
};

// The type of a kind (types.cpp, the table of them).
const ModuleType& TypeOf(ModuleKind kind);
// Builds the module of one kind, at power-on. Warnings go to log, which must outlive the module.
std::unique_ptr<Module> MakeModule(ModuleKind kind, WarningLog& log);
// What hangs on which PPI line for the module, in a line: "PA4: energised while 1".
std::string WiringText(ModuleKind kind);

// Defined in the modules' files.
extern const ModuleType kLedType, kSsrSwitchesType, kRelayType, kDacType, kSevenSegmentType, kDotMatrixType,
    kLcdType, kDipSwitchesType, kDcInputsType, kKeypadType, kAdcType, kOnOffMotorType, kSpeedMotorType,
    kStepperType, kSpeakerType;

}  // namespace board
