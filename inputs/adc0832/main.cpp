/*
 * Runs the converter window through RunDemo, with an empty QString as title.
 */
#include "boardlink/frame/app.h"
#include "inputs/adc0832/adc0832.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<inputs::adc0832::TFormAdc0832>(); }});
}
