/*
 * Runs the DC input window through RunDemo, giving the application its own title rather than an
 * empty one.
 */
#include "boardlink/frame/app.h"
#include "inputs/dcin/dcin.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(argc, argv, {QStringLiteral("VANTIX-5 DC-IN"), [] {
                                               return boardlink::DemoForm::Create<inputs::dcin::TFormDcin>();
                                           }});
}
