/*
 * Starts the seven-segment demo with a fixed text, where the other demos pass none, and a
 * TForm7Segment factory.
 */
#include "boardlink/frame/app.h"
#include "displays/segment/segment.h"

int main(int argc, char** argv) {
    return boardlink::RunDemo(argc, argv,
                              {QStringLiteral("QORVEL CO., LTD."), [] {
                                   return boardlink::DemoForm::Create<displays::segment::TForm7Segment>();
                               }});
}
