#pragma once
// dipsw-demo: while running, a 10 ms timer reads the four DIP switches on port C bits 4 to 7.

#include <array>

#include "boardlink/frame/form.h"

namespace inputs::dipsw {

class TFormDipswitch : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormDipswitch();

    // One read of port C and the four boxes set from it.
    void Timer1Timer() override;

private:
    std::array<QLineEdit*, 4> switches_{};
};

}  // namespace inputs::dipsw
