#pragma once
// dac-demo: a number typed into the Data field, its low 8 bits to port A on "OK".

#include "boardlink/frame/form.h"

namespace outputs::dac {

class TFormDac : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormDac();

    void ButtonOKClick();

private:
    boardlink::MaskEdit* data_ = nullptr;
};

}  // namespace outputs::dac
