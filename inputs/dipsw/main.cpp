/*
 * Runs the DIP switch window through RunDemo, with an empty QString as title.
 */
#include "boardlink/frame/app.h"
#include "inputs/dipsw/dipsw.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<inputs::dipsw::TFormDipswitch>(); }});
}
