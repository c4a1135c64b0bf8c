#pragma once
// dotled-demo: scans the 7 x 16 dot matrix with one fixed pattern. Every line of the matrix is
// a bit of port A, and every change of a line is one bus write:
//
//   bit 0  output enable, active low: high only after the start-up writes
//   bit 1  column shift clock           bit 5  serial column data
//   bit 2  column latch                 bit 6  row reset
//   bits 3, 4  always 0                 bit 7  row clock

#include <cstdint>

#include "boardlink/frame/form.h"

namespace displays::dotled {

// Shifts the eight bits out, most significant first, one clock pulse each.
void ShiftColumnByte(std::uint8_t value);
// Shifts the low byte, then the high byte, into the column registers and latches them.
void ShiftColumnWord(std::uint16_t word);
// One scan of the seven rows: a row reset, then per row all columns on, a row clock, all off.
void ScanMatrix();

class TFormDotled : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormDotled();

    void Timer1Timer() override;

protected:
    void InitializeModule() override;
};

}  // namespace displays::dotled
