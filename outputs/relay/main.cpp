/*
 * Runs the relay demo: RunDemo gets a factory that creates TFormRelay.
 */
#include "boardlink/frame/app.h"
#include "outputs/relay/relay.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<outputs::relay::TFormRelay>(); }});
}
