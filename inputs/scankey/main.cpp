/*
 * Runs the keypad window through RunDemo, with an empty QString as title.
 */
#include "boardlink/frame/app.h"
#include "inputs/scankey/scankey.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<inputs::scankey::TFormScankey>(); }});
}
