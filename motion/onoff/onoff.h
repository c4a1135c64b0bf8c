#pragma once
// onoff-demo: "Start" runs the DC motor left or right at full speed, "Stop" stops it.

#include "boardlink/frame/motorform.h"

namespace motion::onoff {

class TFormOnoff : public boardlink::MotorForm {
    Q_OBJECT
public:
    TFormOnoff();

    // The code of the checked direction to port A; with neither checked, the stop code.
    void ButtonStartClick() override;
};

}  // namespace motion::onoff
