#include "app.h"
#include "dcin.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(argc, argv, {QStringLiteral("VANTIX-5 DC-IN"), [] {
                                               return boardlink::DemoForm::Create<inputs::dcin::TFormDcin>();
                                           }});
}
