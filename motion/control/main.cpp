/*
 * Runs the motor control window through RunDemo, with an empty QString as title.
 */
#include "boardlink/frame/app.h"
#include "motion/control/control.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<motion::control::TFormControl>(); }});
}
