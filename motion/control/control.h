#pragma once
// motorctl-demo: "Start" sends the direction to port A and the speed for the board's DAC to
// port B; "Stop" stops the motor on port A and leaves the speed.

#include "boardlink/frame/motorform.h"

namespace motion::control {

class TFormControl : public boardlink::MotorForm {
    Q_OBJECT
public:
    TFormControl();

    // Direction and speed are both taken before the first write, so a Dac text that does not
    // convert leaves the board untouched.
    void ButtonStartClick() override;

private:
    boardlink::MaskEdit* dac_ = nullptr;
};

}  // namespace motion::control
