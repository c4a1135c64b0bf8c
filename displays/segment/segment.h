#pragma once
// segment-demo: four digits typed into the window, multiplexed onto the four-digit display by
// one software scan on every timer tick. Segments a to g on port A bits 0 to 6, the digit
// number (0 to 3) on port B.

#include <array>
#include <cstdint>

#include "boardlink/frame/form.h"

namespace displays::segment {

// Entry d is the segment code of the decimal digit d, bit 0 = segment a; filled at creation.
extern std::array<std::uint8_t, 10> SegmentTable;
// Entry k is the segment code digit number k shows; all blank until "OK" loads it.
extern std::array<std::uint8_t, 4> DigitBuffer;

// The codes FormCreate stores into SegmentTable.
void FillSegmentTable();
// Stores the codes of the four digits (0 to 9) into DigitBuffer, digit number 0 first.
void LoadDigits(const std::array<std::int32_t, 4>& digits);
// One scan: for each digit, its number on port B, its pattern on port A, then port A blank.
void ShowDigits();

class TForm7Segment : public boardlink::DemoForm {
    Q_OBJECT
public:
    TForm7Segment();

    void ButtonOKClick();
    void ButtonCancelClick();
    void Timer1Timer() override;

protected:
    void InitializeModule() override;

private:
    std::array<boardlink::MaskEdit*, 4> digitFields_{};
};

}  // namespace displays::segment
