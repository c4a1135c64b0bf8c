#include "app.h"
#include "control.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(
        argc, argv, {QString(), [] { return boardlink::DemoForm::Create<motion::control::TFormControl>(); }});
}
