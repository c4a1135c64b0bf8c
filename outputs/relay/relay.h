#pragma once
// relay-demo: the relay on port A bit 4, written on "OK".

#include <cstdint>

#include "boardlink/frame/form.h"

class QCheckBox;

namespace outputs::relay {

// Port A for the relay box: bit 4 set when checked, every other bit 0.
std::uint8_t RelayByte(bool on);

class TFormRelay : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormRelay();

    void ButtonOKClick();

private:
    QCheckBox* relay_ = nullptr;
};

}  // namespace outputs::relay
