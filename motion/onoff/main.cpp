/*
 * Runs the on/off motor window through RunDemo, with an empty QString as title.
 */
#include "boardlink/frame/app.h"
#include "motion/onoff/onoff.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<motion::onoff::TFormOnoff>(); }});
}
