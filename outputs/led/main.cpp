/*
 * Runs the LED demo: RunDemo gets a factory that creates TFormLed.
 */
#include "boardlink/frame/app.h"
#include "outputs/led/led.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<outputs::led::TFormLed>(); }});
}
