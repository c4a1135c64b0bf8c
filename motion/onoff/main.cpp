#include "app.h"
#include "onoff.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<motion::onoff::TFormOnoff>(); }});
}
