#pragma once
// stepping-demo: turns the four-phase stepping motor in the drive mode checked in the window,
// one complete step sequence per timer tick. Phase n is port A bit n, 1 energising it.

#include <array>
#include <cstdint>
#include <span>

#include "boardlink/bus/moduleio.h"
#include "boardlink/frame/form.h"

class QRadioButton;

namespace motion::stepping {

// Each entry is the whole port A byte of one step; the last leads into the first, so
// sequence after sequence the rotation goes on without a jump.
using boardlink::modules::FullSteps;
using boardlink::modules::HalfSteps;
using boardlink::modules::WaveSteps;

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
