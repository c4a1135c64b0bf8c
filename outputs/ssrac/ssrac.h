#pragma once
// ssrac-demo: four AC switches on port A bits 0 to 3, driven inverted, written on "OK".

#include <array>
#include <cstdint>

#include "boardlink/frame/form.h"

class QCheckBox;

namespace outputs::ssrac {

// Port A for the boxes L1 to L4: a checked box gives 0 on its bit (the switches are active low),
// a clear box 1, and bits 4 to 7 are always 1.
std::uint8_t SwitchByte(const std::array<bool, 4>& checked);

class TFormSsrac : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormSsrac();

    void ButtonOKClick();

private:
    std::array<QCheckBox*, 4> switches_{};
};

}  // namespace outputs::ssrac
