#pragma once
// Everything the board shows at one moment, as plain values: what a view paints and what a
// control connection reports. Fields of modules that are not connected keep their last state.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board/model/modulekind.h"
#include "board/model/persistence.h"
#include "board/model/warnings.h"
#include "common/chips/boardtime.h"

namespace board {

struct LcdView {
    std::array<std::string, 2> lines;  // 16 character codes per line
    bool displayOn = false;
    bool cursorOn = false;    // underline cursor
    bool blinkOn = false;     // blinking cell
    bool blinkPhase = false;  // the blinking cell shows all dots now
    int cursorLine = -1;      // -1: the cursor is off the visible window
    int cursorColumn = -1;
};

struct MotorView {
    int drive = 0;       // direction asked for: -1 left, 0 stop, +1 right
    double speed = 0.0;  // signed fraction of full speed, negative to the left
};

struct StepperView {
    std::uint8_t phases = 0;  // A..D energised, bits 0..3
    long position = 0;        // rotor position in half steps from power-on, forward positive
    double angle = 0.0;       // shaft angle in degrees, 0..360
    long steps = 0;           // moves made
    bool invalid = false;     // the last pattern had no position (opposite phases)
    double stepRateHz = 0.0;  // moves per second over the last second; 0 when idle for a second
    bool halfSteps = false;   // the last move was a half step: the rate is in half steps
};

struct SpeakerView {
    bool level = false;  // cone out
    // From the median period between rising edges over the last half second; 0 when silent for a second.
    double frequencyHz = 0.0;
};

struct Snapshot {
    Time time{};
    ModuleKind module = ModuleKind::Led;
    std::uint8_t modeWord = 0;
    std::array<std::uint8_t, 3> ports{};    // PA, PB, PC levels: latch on outputs, pins on inputs
    std::array<std::uint8_t, 3> outputs{};  // bits the PPI drives

    std::uint8_t leds = 0;           // bit k: LED k lit
    std::array<bool, 4> switches{};  // AC switches L1..L4 on
    bool relay = false;              // energised
    std::uint8_t dacCode = 0;
    double dacVolts = 0.0;
    std::array<std::array<Lamp, 8>, 4> segments{};  // [digit][a..g, dp]
    std::array<std::array<Lamp, 16>, 7> dots{};     // [row][column]
    LcdView lcd;

    std::array<bool, 4> dipSwitches{};  // switch 1..4 ON
    std::array<bool, 4> dcInputs{};     // input 1..4 has a voltage
    std::array<bool, 12> keys{};        // down, by position: row * 3 + column
    std::array<double, 2> knobs{};      // CH0, CH1 in volts

    MotorView motor;
    StepperView stepper;
    SpeakerView speaker;

    std::vector<Warning> warnings;  // oldest first
    std::size_t warningTotal = 0;
};

}  // namespace board
