#include "adc0832.h"
#include "app.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<inputs::adc0832::TFormAdc0832>(); }});
}
