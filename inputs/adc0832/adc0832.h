#pragma once
// adc0832-demo: reads both channels of the ADC0832 serial converter on port C and shows them.
//
//   port C bit 0  DI   out, start bit and channel selection, taken on rising CLK
//   port C bit 2  CLK  out
//   port C bit 3  CS   out, active low
//   port C bit 4  DO   in, the result most significant bit first, one bit per falling CLK

#include <cstdint>

#include "boardlink/frame/form.h"

class QLineEdit;

namespace inputs::adc0832 {

// One single-ended conversion of channel 0, then a 1 ms pause.
std::uint8_t ReadAdcCh0();
// One single-ended conversion of channel 1.
std::uint8_t ReadAdcCh1();

class TFormAdc0832 : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormAdc0832();

    void Timer1Timer() override;

protected:
    void InitializeModule() override;

private:
    QLineEdit* editCh0_ = nullptr;
    QLineEdit* editCh1_ = nullptr;
};

}  // namespace inputs::adc0832
