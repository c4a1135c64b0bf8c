#pragma once
// What the two DC-motor programs share: the "Left" and "Right" buttons, the direction code they
// give, and "Start" and "Stop" buttons that drive the motor directly, with no timer.
//
//   port A bit 0   motor left      port A bit 1   motor right      0x00   stop

#include <cstdint>

#include "boardlink/frame/form.h"

namespace boardlink {

inline constexpr std::uint8_t MotorStop = 0x00;
inline constexpr std::uint8_t MotorLeft = 0x01;
inline constexpr std::uint8_t MotorRight = 0x02;

// Left is tested first and Right second, so Right would win; the radio pair never shows both.
std::uint8_t MotorDirectionCode(bool left, bool right);

// Where the four motor controls sit on the window, and their tab orders.
struct MotorButtonSettings {
    Rect left;
    int leftTabOrder;
    Rect right;
    int rightTabOrder;
    Rect start;
    int startTabOrder;
    Rect stop;
    int stopTabOrder;
};

class MotorForm : public DemoForm {
    Q_OBJECT
public:
    // Here Start and Stop drive the motor; they do not touch the timer as in the polling programs.
    void ButtonStartClick() override = 0;
    // The stop code to port A, nothing else: whatever else was written stays.
    void ButtonStopClick() override;

protected:
    MotorForm(const FrameSettings& settings, const MotorButtonSettings& buttons);
    // The code of the direction button checked now.
    std::uint8_t DirectionCode() const;

private:
    QRadioButton* left_ = nullptr;
    QRadioButton* right_ = nullptr;
};

}  // namespace boardlink
