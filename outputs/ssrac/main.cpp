/*
 * Runs the SSRAC demo through RunDemo with a TFormSsrac factory.
 */
#include "app.h"
#include "ssrac.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<outputs::ssrac::TFormSsrac>(); }});
}
