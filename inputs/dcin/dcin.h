#pragma once
// dcin-demo: each "OK" reads the four DC inputs on port C bits 4 to 7 once.

#include <array>

#include "boardlink/frame/form.h"

namespace inputs::dcin {

class TFormDcin : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormDcin();

    void ButtonOKClick();

private:
    std::array<QLineEdit*, 4> inputs_{};
};

}  // namespace inputs::dcin
