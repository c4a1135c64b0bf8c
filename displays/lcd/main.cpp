/*
 * Starts the LCD demo with an empty text and a TFormLcd factory.
 */
#include "boardlink/frame/app.h"
#include "displays/lcd/lcd.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<displays::lcd::TFormLcd>(); }});
}
