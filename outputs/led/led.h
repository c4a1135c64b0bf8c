#pragma once
// led-demo: eight check boxes, one byte to port A when "OK" is clicked.

#include <array>
#include <cstdint>

#include "boardlink/frame/form.h"

class QCheckBox;

namespace outputs::led {

// Port A bit k is LED k; a checked box gives 1.
std::uint8_t LedByte(const std::array<bool, 8>& checked);

class TFormLed : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormLed();

    void OnClickButton();

private:
    std::array<QCheckBox*, 8> leds_{};
};

}  // namespace outputs::led
