#include "app.h"
#include "led.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<outputs::led::TFormLed>(); }});
}
