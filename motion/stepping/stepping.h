#pragma once
// stepping-demo: turns the four-phase stepping motor in the drive mode checked in the window,
// one complete step sequence per timer tick. Phase n is port A bit n, 1 energising it.

#include <array>
#include <cstdint>
#include <span>

#include "boardlink/frame/form.h"

class QRadioButton;

namespace motion::stepping {

// Each entry is the whole port A byte of one step; the last leads into the first, so
// sequence after sequence the rotation goes on without a jump.
inline constexpr std::array<std::uint8_t, 4> WaveSteps = {0x01, 0x02, 0x04, 0x08};
inline constexpr std::array<std::uint8_t, 8> HalfSteps = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};
inline constexpr std::array<std::uint8_t, 4> FullSteps = {0x03, 0x06, 0x0C, 0x09};

// The fixed pause after every step, the last one included.
inline constexpr std::uint32_t kStepPauseMs = 10;

// Writes every step of the table to port A in order, each followed by the pause.
void RunStepSequence(std::span<const std::uint8_t> table);

class TFormStepping : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormStepping();

    void Timer1Timer() override;

private:
    QRadioButton* wave_ = nullptr;
    QRadioButton* half_ = nullptr;
    QRadioButton* full_ = nullptr;
};

}  // namespace motion::stepping
