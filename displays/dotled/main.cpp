/*
 * Starts the dot matrix demo with an empty text and a TFormDotled factory.
 */
#include "boardlink/frame/app.h"
#include "displays/dotled/dotled.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<displays::dotled::TFormDotled>(); }});
}
