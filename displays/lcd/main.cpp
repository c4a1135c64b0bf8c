#include "app.h"
#include "lcd.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<displays::lcd::TFormLcd>(); }});
}
